#include "workbook/xls/old_stream.hpp"

#include <optional>
#include <utility>

#include "workbook/xls/biff2_cells.hpp"
#include "workbook/xls/globals.hpp"
#include "workbook/xls/old_records.hpp"
#include "workbook/xls/record_reader.hpp"
#include "workbook/xls/sheet_cells.hpp"

namespace workbook::xls {

namespace {

constexpr std::uint16_t substream_worksheet = 0x0010;
constexpr std::uint16_t substream_workbook = 0x0100;

struct Substream {
    std::size_t position = 0;
    std::uint16_t type = 0;
    int biff = 0;
};

// Where everything lies: the globals of a BIFF4 workbook, if any, the sheets'
// substreams in order, and the names that the workbook's BUNDLESHEET records give.
struct Layout {
    std::optional<std::size_t> globals;
    std::vector<Substream> sheets;
    std::vector<std::string> raw_names;  // bytes in the workbook's code page
};

// A BUNDLESHEET's name is a byte string with a one-byte count. Writers put it at
// the start, after a stream position (4 bytes) or after that and the sheet's
// type (6 bytes): the first place where the count fits the record exactly wins.
std::string bundlesheet_name(const Record& record) {
    const std::size_t size = record.data.size();
    for (const std::size_t at : {std::size_t{4}, std::size_t{0}, std::size_t{6}, std::size_t{2}}) {
        if (at < size && at + 1 + std::to_integer<std::size_t>(record.data[at]) == size) {
            return {reinterpret_cast<const char*>(record.data.data() + at + 1), size - at - 1};
        }
    }
    return {};
}

std::uint16_t substream_type(const Record& bof) {
    return bof.data.size() >= 4 ? load_u16(bof.data.data() + 2) : std::uint16_t{0};
}

// Goes over the stream's top-level substreams. A worksheet file ends at its
// EOF (what follows is padding); a workbook goes on to the stream's end. A
// stream cut short lists the sheets that start before the cut: reading the cut
// one meets the damage.
Layout scan_layout(std::span<const std::byte> stream) {
    Layout layout;
    RecordReader records(stream);
    Record record;
    int depth = 0;
    try {
        while (records.next(record)) {
            if (is_bof(record.type)) {
                if (depth++ == 0) {
                    const std::uint16_t type = substream_type(record);
                    if (record.offset == 0 && type == substream_workbook) {
                        layout.globals = 0;
                    } else {
                        layout.sheets.push_back({record.offset, type, old_biff_version(record.type)});
                    }
                }
                continue;
            }
            if (record.type == record_type::eof) {
                if (depth > 0 && --depth == 0 && !layout.globals) {
                    break;
                }
                continue;
            }
            if (record.type == old_record::bundlesheet && depth <= 1) {
                layout.raw_names.push_back(bundlesheet_name(record));
            }
        }
    } catch (const Error&) {
        if (layout.sheets.empty()) {
            throw;
        }
    }
    return layout;
}

struct Worksheet {
    Substream substream;
    std::string name;
};

std::vector<Worksheet> worksheets(std::span<const std::byte> stream, const Layout& layout,
                                  const std::string& file_sheet_name) {
    std::optional<int> codepage;
    if (layout.globals) {
        OldStyles globals(4);
        read_old_styles(stream, *layout.globals, globals);
        codepage = globals.codepage;
    }
    std::vector<Worksheet> found;
    for (std::size_t i = 0; i < layout.sheets.size(); ++i) {
        const Substream& sheet = layout.sheets[i];
        if (sheet.type != substream_worksheet || sheet.biff == 0) {
            continue;
        }
        std::string name;
        if (!layout.globals) {
            name = file_sheet_name;
        } else if (i < layout.raw_names.size()) {
            append_codepage_text(name, codepage.value_or(1252), layout.raw_names[i]);
        }
        found.push_back({sheet, std::move(name)});
    }
    if (found.empty()) {
        throw with_context(Error(ErrorKind::damaged, "工作簿中没有普通工作表，只有图表等其他类型的表"), "no worksheet");
    }
    return found;
}

std::vector<Worksheet> open_layout(std::span<const std::byte> stream, const std::string& file_sheet_name,
                                   Layout& layout) {
    layout = scan_layout(stream);
    return worksheets(stream, layout, file_sheet_name);
}

// Where the substream at `position` ends at the latest: the next one's start.
std::size_t substream_end(std::span<const std::byte> stream, const Layout& layout, std::size_t position) {
    for (const Substream& sheet : layout.sheets) {
        if (sheet.position > position) {
            return sheet.position;
        }
    }
    return stream.size();
}

}  // namespace

int old_biff_version(std::uint16_t bof_type) {
    switch (bof_type) {
    case record_type::bof_biff2: return 2;
    case record_type::bof_biff3: return 3;
    case record_type::bof_biff4: return 4;
    default: return 0;
    }
}

std::vector<std::string> old_sheet_names(std::span<const std::byte> stream, const std::string& file_sheet_name) {
    Layout layout;
    std::vector<std::string> names;
    for (Worksheet& sheet : open_layout(stream, file_sheet_name, layout)) {
        names.push_back(std::move(sheet.name));
    }
    return names;
}

void read_old_sheet(std::span<const std::byte> stream, const std::string& file_sheet_name, const SheetRequest& request,
                    TableBuilder& table) {
    Layout layout;
    const std::vector<Worksheet> sheets = open_layout(stream, file_sheet_name, layout);
    std::vector<std::string> names;
    names.reserve(sheets.size());
    for (const Worksheet& sheet : sheets) {
        names.push_back(sheet.name);
    }
    const Substream& chosen = sheets[choose_sheet(names, request.sheet)].substream;

    // A workbook's globals first; the sheet's own records override them.
    OldStyles styles(chosen.biff);
    if (layout.globals) {
        read_old_styles(stream, *layout.globals, styles);
    }
    read_old_styles(stream, chosen.position, styles);
    TextDecoder decoder(5);
    decoder.set_codepage(styles.codepage.value_or(1252));
    const std::size_t end = substream_end(stream, layout, chosen.position);
    if (chosen.biff == 2) {
        read_biff2_cells(stream, chosen.position, end, styles, decoder, table, request.progress);
        return;
    }
    // BIFF3 and BIFF4 cells are laid out as BIFF5's.
    Globals globals(request.budget);
    globals.date1904 = styles.date1904.value_or(false);
    globals.xf_classes.reserve(styles.xfs.size());
    for (const OldStyles::Xf& xf : styles.xfs) {
        globals.xf_classes.push_back(xf.style ? FormatClass::general : styles.format_class(xf.format));
    }
    globals.sheets.push_back({static_cast<std::uint32_t>(end), 0, {}});
    read_sheet_cells(stream, chosen.position, globals, decoder, table, request.progress);
}

}  // namespace workbook::xls

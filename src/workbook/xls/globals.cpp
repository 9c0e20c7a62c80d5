#include "workbook/xls/globals.hpp"

#include <optional>
#include <utility>

#include "platform/platform.hpp"

namespace workbook::xls {

namespace {

constexpr std::uint16_t xf_style_flag = 0x0004;
constexpr std::size_t font_charset_offset = 12;

// The Windows code page of a font's character set, for the character sets that name one.
// 0 (ANSI) is left out: writers that do not care put it on every font.
std::optional<int> codepage_of_charset(unsigned charset) {
    switch (charset) {
    case 128: return 932;   // Shift-JIS
    case 129: return 949;   // Hangul
    case 134: return 936;   // GB2312
    case 136: return 950;   // Big5
    case 161: return 1253;  // Greek
    case 162: return 1254;  // Turkish
    case 177: return 1255;  // Hebrew
    case 178: return 1256;  // Arabic
    case 186: return 1257;  // Baltic
    case 204: return 1251;  // Cyrillic
    case 222: return 874;   // Thai
    case 238: return 1250;  // Eastern Europe
    default: return std::nullopt;
    }
}

// A byte-string workbook's text is in the code page its CODEPAGE record names;
// without one, in that of the first font whose character set names one, else 1252.
class CodePageChoice {
public:
    explicit CodePageChoice(TextDecoder& decoder) : decoder_(decoder) {}

    void declared(const Record& record) {
        if (record.data.size() < 2) {
            return;
        }
        const int codepage = normalize_codepage(load_u16(record.data.data()));
        // BIFF8 text is UTF-16 whatever the record says.
        if (decoder_.biff() != 8 && !platform::can_decode_codepage(codepage)) {
            throw undecodable_codepage(codepage);
        }
        decoder_.set_codepage(codepage);
        settled_ = true;
    }

    // BIFF5 and later fonts carry their character set; BIFF2-4 fonts do not.
    void font(const Record& record) {
        if (settled_ || decoder_.biff() < 5 || record.data.size() <= font_charset_offset) {
            return;
        }
        if (const auto codepage = codepage_of_charset(std::to_integer<unsigned>(record.data[font_charset_offset]))) {
            decoder_.set_codepage(*codepage);
            settled_ = true;
        }
    }

private:
    TextDecoder& decoder_;
    bool settled_ = false;
};

struct XfEntry {
    std::uint16_t format;
    bool style;
};

void require(const Record& record, std::size_t size) {
    if (record.data.size() < size) {
        throw_damaged("记录比应有的短");
    }
}

// A format whose code cannot be read (a record cut short) leaves its cells as General numbers.
void read_format(const Record& record, RecordReader& records, TextDecoder& decoder, NumberFormats& formats,
                 std::string& code) {
    if (record.data.size() < 2) {
        return;
    }
    code.clear();
    try {
        ContinuedReader in(record.data.subspan(2), records);
        decoder.read_string(in, decoder.biff() == 8 ? 2 : 1, code);
    } catch (const Error& error) {
        if (error.kind() != ErrorKind::damaged) {
            throw;
        }
        code = "General";
    }
    formats.define(load_u16(record.data.data()), code);
}

// An XF too short for its type word is a cell XF; one too short for its format has General.
XfEntry read_xf(const Record& record) {
    const std::size_t size = record.data.size();
    const std::byte* data = record.data.data();
    return {size >= 4 ? load_u16(data + 2) : std::uint16_t{0}, size >= 6 && (load_u16(data + 4) & xf_style_flag) != 0};
}

// How far from a BOUNDSHEET's position a sheet's BOF is looked for, either way:
// writers that miscount put it a record or two off, never a sheet away.
constexpr std::size_t bof_search_window = 256;

// Whether a sheet's BOF record (BIFF5 or BIFF8) starts at `at`: its number, a
// length that a BOF has and a sheet's substream type.
bool sheet_bof_at(std::span<const std::byte> stream, std::size_t at) {
    if (stream.size() - at < 8) {
        return false;
    }
    const std::byte* header = stream.data() + at;
    const std::uint16_t length = load_u16(header + 2);
    const std::uint16_t substream = load_u16(header + 6);
    return load_u16(header) == record_type::bof && length >= 8 && length <= 20 &&
           (substream == 0x0010 || substream == 0x0020 || substream == 0x0040 || substream == 0x0006 ||
            substream == 0x0100);
}

// The sheet's BOF at `position`, or the nearest one within the window (the earlier
// of two as near); `position` as it is when there is none, which is damage later.
std::uint32_t locate_sheet_bof(std::span<const std::byte> stream, std::uint32_t position) {
    if (position >= stream.size() || sheet_bof_at(stream, position)) {
        return position;
    }
    for (std::size_t distance = 1; distance <= bof_search_window; ++distance) {
        if (distance <= position && sheet_bof_at(stream, position - distance)) {
            return static_cast<std::uint32_t>(position - distance);
        }
        if (position + distance < stream.size() && sheet_bof_at(stream, position + distance)) {
            return static_cast<std::uint32_t>(position + distance);
        }
    }
    return position;
}

// A sheet's name only serves to choose a sheet: one that cannot be read stays
// empty rather than failing a workbook whose first sheet reads well.
void read_sheet_name(const Record& record, RecordReader& records, TextDecoder& decoder, std::string& name) {
    try {
        ContinuedReader in(record.data.subspan(6), records);
        decoder.read_string(in, 1, name);
    } catch (const Error&) {
        name.clear();
    }
}

}  // namespace

void SharedStrings::read(ContinuedReader& in, TextDecoder& decoder) {
    while (!in.at_end()) {
        const std::size_t before = arena_.size();
        decoder.read_shared_string(in, arena_);
        charge_.add(arena_.size() - before + sizeof(std::size_t));
        ends_.push_back(arena_.size());
    }
}

void read_globals(RecordReader& records, TextDecoder& decoder, Globals& globals) {
    NumberFormats formats;
    std::vector<XfEntry> xfs;
    std::string code;
    CodePageChoice codepage(decoder);
    Record record;
    globals.end = records.position();
    while (true) {
        const std::size_t start = records.position();
        if (!records.next(record)) {
            globals.end = records.position();
            break;
        }
        if (record.type == record_type::eof) {
            globals.end = records.position();
            break;
        }
        if (is_bof(record.type)) {
            // The globals lack their EOF: the first sheet starts here.
            globals.end = start;
            break;
        }
        try {
            switch (record.type) {
            // Records that carry no cell value and are too short are passed over.
            case record_type::codepage: codepage.declared(record); break;
            case record_type::font: codepage.font(record); break;
            case record_type::datemode:
                if (record.data.size() >= 2) {
                    globals.date1904 = load_u16(record.data.data()) == 1;
                }
                break;
            case record_type::format: read_format(record, records, decoder, formats, code); break;
            case record_type::xf: xfs.push_back(read_xf(record)); break;
            case record_type::boundsheet:
                // The sheet's position is needed; its type may be left out (the sheet's BOF tells it too).
                require(record, 4);
                globals.sheets.push_back(
                    {load_u32(record.data.data()),
                     record.data.size() >= 6 ? std::to_integer<std::uint8_t>(record.data[5]) : std::uint8_t{0},
                     {}});
                if (record.data.size() > 6) {
                    read_sheet_name(record, records, decoder, globals.sheets.back().name);
                }
                break;
            case record_type::sst:
                if (decoder.biff() == 8) {
                    ContinuedReader in(record.data, records);
                    in.skip(8);  // total references and unique count: not needed
                    globals.strings.read(in, decoder);
                }
                break;
            default: break;
            }
        } catch (Error& error) {
            error.add_context(record_context(record));
            throw;
        }
    }
    for (SheetEntry& sheet : globals.sheets) {
        sheet.position = locate_sheet_bof(records.stream(), sheet.position);
    }
    globals.xf_classes.reserve(xfs.size());
    for (const XfEntry& xf : xfs) {
        globals.xf_classes.push_back(xf.style ? FormatClass::general : formats.class_of(xf.format));
    }
}

}  // namespace workbook::xls

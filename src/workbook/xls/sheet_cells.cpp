#include "workbook/xls/sheet_cells.hpp"

#include <bit>
#include <optional>
#include <string>

#include "workbook/cell_name.hpp"
#include "workbook/cell_text.hpp"

namespace workbook::xls {

namespace {

constexpr std::uint16_t substream_worksheet = 0x0010;
constexpr unsigned wsbool_dialog = 0x10;

// Where the substream at `position` ends at the latest: the next sheet's BOF
// record, or the end of the stream.
std::size_t substream_end(std::span<const std::byte> stream, std::size_t position, const Globals& globals) {
    std::size_t end = stream.size();
    for (const SheetEntry& sheet : globals.sheets) {
        if (sheet.position > position && sheet.position < end) {
            end = sheet.position;
        }
    }
    return end;
}

// Moves the progress on every `step` bytes of records, not at each record.
class SubstreamProgress {
public:
    SubstreamProgress(ReadProgress* progress, std::size_t start, std::size_t end)
        : progress_(progress), start_(start), next_(progress != nullptr ? start + step : never) {
        if (progress_ != nullptr) {
            progress_->begin(end - start);
        }
    }

    void at(std::size_t position) noexcept {
        if (position >= next_) {
            progress_->reach(position - start_);
            next_ = position + step;
        }
    }

    void finish() noexcept {
        if (progress_ != nullptr) {
            progress_->finish();
        }
    }

private:
    static constexpr std::size_t step = std::size_t{64} << 10U;
    static constexpr std::size_t never = static_cast<std::size_t>(-1);

    ReadProgress* progress_;
    std::size_t start_;
    std::size_t next_;
};

bool is_cell(std::uint16_t type) {
    switch (type) {
    case record_type::formula:
    case record_type::formula_biff3:
    case record_type::number:
    case record_type::rk:
    case record_type::mulrk:
    case record_type::labelsst:
    case record_type::label:
    case record_type::rstring:
    case record_type::boolerr:
    case record_type::blank:
    case record_type::mulblank: return true;
    default: return false;
    }
}

double rk_value(std::uint32_t rk) {
    double value = 0;
    if ((rk & 0x02U) != 0) {
        value = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
    } else {
        value = std::bit_cast<double>(static_cast<std::uint64_t>(rk & 0xFFFFFFFCU) << 32U);
    }
    return (rk & 0x01U) != 0 ? value / 100 : value;
}

void require(const Record& record, std::size_t size) {
    if (record.data.size() < size) {
        throw_damaged("记录比应有的短");
    }
}

// The cells of one worksheet, with the buffers they reuse.
class CellReader {
public:
    CellReader(const Globals& globals, TextDecoder& decoder, TableBuilder& table)
        : globals_(globals), decoder_(decoder), table_(table) {}

    void read(const Record& record, RecordReader& records) {
        if (is_cell(record.type)) {
            pending_string_.reset();
        }
        const std::byte* data = record.data.data();
        switch (record.type) {
        case record_type::number:
            require(record, 14);
            add_number(data, load_f64(data + 6));
            break;
        case record_type::rk:
            require(record, 10);
            add_number(data, rk_value(load_u32(data + 6)));
            break;
        case record_type::mulrk: read_mulrk(record); break;
        case record_type::labelsst: {
            require(record, 10);
            const std::uint32_t index = load_u32(data + 6);
            if (index >= globals_.strings.size()) {
                throw_damaged("共享字符串的编号超出共享字符串表");
            }
            add_text(data, globals_.strings.at(index));
            break;
        }
        case record_type::label:
        case record_type::rstring: {
            require(record, 6);
            ContinuedReader in(record.data.subspan(6), records);
            text_.clear();
            decoder_.read_string(in, 2, text_);
            add_text(data, text_);
            break;
        }
        case record_type::boolerr:
            require(record, 8);
            text_.clear();
            if (std::to_integer<unsigned>(data[7]) != 0) {
                text_.append(error_text(std::to_integer<std::uint8_t>(data[6])));
            } else {
                append_bool(text_, std::to_integer<unsigned>(data[6]) != 0);
            }
            add_text(data, text_);
            break;
        case record_type::formula:
        case record_type::formula_biff3: read_formula(record); break;
        case record_type::string:
            if (pending_string_) {
                ContinuedReader in(record.data, records);
                text_.clear();
                decoder_.read_string(in, 2, text_);
                table_.add_cell(pending_string_->row, pending_string_->column, text_);
                pending_string_.reset();
            }
            break;
        default: break;
        }
    }

private:
    struct Place {
        std::uint32_t row;
        std::uint32_t column;
    };

    static Place place(const std::byte* data, std::uint32_t column_offset = 0) {
        const std::uint32_t column = load_u16(data + 2) + column_offset;
        if (column >= max_columns) {
            throw_damaged("列号超出范围");
        }
        return {load_u16(data), column};
    }

    void add_number(const std::byte* data, double value, std::uint32_t column_offset = 0,
                    std::optional<std::uint16_t> xf = std::nullopt) {
        const Place at = place(data, column_offset);
        text_.clear();
        append_serial(text_, value, globals_.format_of(xf.value_or(load_u16(data + 4))), globals_.date1904);
        table_.add_cell(at.row, at.column, text_);
    }

    void add_text(const std::byte* data, std::string_view text) {
        const Place at = place(data);
        table_.add_cell(at.row, at.column, text);
    }

    void read_mulrk(const Record& record) {
        // Row, first column, then (XF, RK) pairs, then the last column.
        require(record, 6);
        const std::byte* data = record.data.data();
        const std::size_t count = (record.data.size() - 6) / 6;
        for (std::size_t i = 0; i < count; ++i) {
            const std::byte* pair = data + 4 + 6 * i;
            add_number(data, rk_value(load_u32(pair + 2)), static_cast<std::uint32_t>(i), load_u16(pair));
        }
    }

    void read_formula(const Record& record) {
        require(record, 14);
        const std::byte* data = record.data.data();
        const std::byte* result = data + 6;
        if (load_u16(result + 6) != 0xFFFF) {
            add_number(data, load_f64(result));
            return;
        }
        text_.clear();
        switch (std::to_integer<unsigned>(result[0])) {
        case 0: pending_string_ = place(data); return;  // the text is in the STRING record that follows
        case 1: append_bool(text_, std::to_integer<unsigned>(result[2]) != 0); break;
        case 2: text_.append(error_text(std::to_integer<std::uint8_t>(result[2]))); break;
        default: return;  // an empty text
        }
        add_text(data, text_);
    }

    const Globals& globals_;
    TextDecoder& decoder_;
    TableBuilder& table_;
    std::string text_;
    std::optional<Place> pending_string_;
};

}  // namespace

SheetKind sheet_kind(std::span<const std::byte> stream, std::size_t position) {
    if (position >= stream.size()) {
        throw_damaged("工作表的位置超出工作簿流的末尾");
    }
    RecordReader records(stream, position);
    Record record;
    if (!records.next(record) || !is_bof(record.type)) {
        throw_damaged("工作表的位置上没有 BOF 记录");
    }
    if (record.data.size() < 4 || load_u16(record.data.data() + 2) != substream_worksheet) {
        return SheetKind::other;
    }
    // WSBOOL comes before the first cell; nested substreams do not count.
    int depth = 1;
    while (records.next(record)) {
        if (is_bof(record.type)) {
            ++depth;
        } else if (record.type == record_type::eof) {
            if (--depth == 0) {
                break;
            }
        } else if (depth == 1 && record.type == record_type::wsbool && !record.data.empty()) {
            return (std::to_integer<unsigned>(record.data[0]) & wsbool_dialog) != 0 ? SheetKind::dialog
                                                                                    : SheetKind::worksheet;
        } else if (depth == 1 && is_cell(record.type)) {
            break;
        }
    }
    return SheetKind::worksheet;
}

void read_sheet_cells(std::span<const std::byte> stream, std::size_t position, const Globals& globals,
                      TextDecoder& decoder, TableBuilder& table, ReadProgress* progress) {
    SubstreamProgress moving(progress, position, substream_end(stream, position, globals));
    RecordReader records(stream, position);
    Record record;
    records.next(record);  // the BOF, which sheet_kind has checked
    CellReader cells(globals, decoder, table);
    int depth = 1;
    while (records.next(record)) {
        moving.at(records.position());
        if (is_bof(record.type)) {
            ++depth;
            continue;
        }
        if (record.type == record_type::eof) {
            if (--depth == 0) {
                break;
            }
            continue;
        }
        if (depth != 1) {
            continue;
        }
        try {
            cells.read(record, records);
        } catch (Error& error) {
            if (is_cell(record.type) && record.data.size() >= 4) {
                error.add_context("单元格 " +
                                  cell_name(load_u16(record.data.data()), load_u16(record.data.data() + 2)));
            }
            error.add_context(record_context(record));
            throw;
        }
    }
    moving.finish();
}

}  // namespace workbook::xls

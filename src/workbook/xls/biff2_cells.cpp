#include "workbook/xls/biff2_cells.hpp"

#include <optional>
#include <string>

#include "workbook/cell_text.hpp"
#include "workbook/xls/old_records.hpp"
#include "workbook/xls/substream_records.hpp"

namespace workbook::xls {

namespace {

// Row, column, the three attribute bytes; the value follows.
constexpr std::size_t value_offset = 7;
constexpr std::size_t format_byte = 5;  // bits 0-5: the format's index
constexpr unsigned format_mask = 0x3F;

bool is_cell(std::uint16_t type) {
    return type >= old_record::blank2 && type <= old_record::formula2;
}

void require(const Record& record, std::size_t size) {
    if (record.data.size() < size) {
        throw_damaged("记录比应有的短");
    }
}

class Biff2Cells {
public:
    Biff2Cells(const OldStyles& styles, TextDecoder& decoder, TableBuilder& table)
        : styles_(styles), date1904_(styles.date1904.value_or(false)), decoder_(decoder), table_(table) {}

    void read(const Record& record, RecordReader& records) {
        if (is_cell(record.type)) {
            pending_string_.reset();
        }
        const std::byte* data = record.data.data();
        switch (record.type) {
        case old_record::integer2:
            require(record, value_offset + 2);
            add_number(data, load_u16(data + value_offset));
            break;
        case old_record::number2:
            require(record, value_offset + 8);
            add_number(data, load_f64(data + value_offset));
            break;
        case old_record::label2: {
            require(record, value_offset);
            ContinuedReader in(record.data.subspan(value_offset), records);
            text_.clear();
            decoder_.read_string(in, 1, text_);
            add_text(data, text_);
            break;
        }
        case old_record::boolerr2:
            require(record, value_offset + 2);
            text_.clear();
            if (std::to_integer<unsigned>(data[value_offset + 1]) != 0) {
                text_.append(error_text(std::to_integer<std::uint8_t>(data[value_offset])));
            } else {
                append_bool(text_, std::to_integer<unsigned>(data[value_offset]) != 0);
            }
            add_text(data, text_);
            break;
        case old_record::formula2: read_formula(record); break;
        case old_record::string2:
            if (pending_string_) {
                ContinuedReader in(record.data, records);
                text_.clear();
                decoder_.read_string(in, 1, text_);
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

    static Place place(const std::byte* data) {
        const std::uint32_t column = load_u16(data + 2);
        if (column >= max_columns) {
            throw_damaged("列号超出范围");
        }
        return {load_u16(data), column};
    }

    void add_number(const std::byte* data, double value) {
        const Place at = place(data);
        text_.clear();
        const unsigned format = std::to_integer<unsigned>(data[format_byte]) & format_mask;
        append_serial(text_, value, styles_.format_class(format), date1904_);
        table_.add_cell(at.row, at.column, text_);
    }

    void add_text(const std::byte* data, std::string_view text) {
        const Place at = place(data);
        table_.add_cell(at.row, at.column, text);
    }

    // The cached result: a number, or, when its last two bytes are 0xFFFF, the
    // kind in its first byte (0 text in the STRING record after, 1 boolean, 2 error, 3 empty).
    void read_formula(const Record& record) {
        require(record, value_offset + 8);
        const std::byte* data = record.data.data();
        const std::byte* result = data + value_offset;
        if (load_u16(result + 6) != 0xFFFF) {
            add_number(data, load_f64(result));
            return;
        }
        text_.clear();
        switch (std::to_integer<unsigned>(result[0])) {
        case 0: pending_string_ = place(data); return;
        case 1: append_bool(text_, std::to_integer<unsigned>(result[2]) != 0); break;
        case 2: text_.append(error_text(std::to_integer<std::uint8_t>(result[2]))); break;
        default: return;
        }
        add_text(data, text_);
    }

    const OldStyles& styles_;
    bool date1904_;
    TextDecoder& decoder_;
    TableBuilder& table_;
    std::string text_;
    std::optional<Place> pending_string_;
};

}  // namespace

void read_biff2_cells(std::span<const std::byte> stream, std::size_t position, std::size_t end, const OldStyles& styles,
                      TextDecoder& decoder, TableBuilder& table, ReadProgress* progress) {
    Biff2Cells cells(styles, decoder, table);
    for_each_substream_record(stream, position, end, progress, [&](const Record& record, RecordReader& records) {
        try {
            cells.read(record, records);
        } catch (Error& error) {
            if (is_cell(record.type) && record.data.size() >= 4) {
                error.add_context(cell_name(load_u16(record.data.data()), load_u16(record.data.data() + 2)));
            }
            throw;
        }
    });
}

}  // namespace workbook::xls

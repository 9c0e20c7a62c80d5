/*
 * Reads the cell records of one BIFF2 worksheet into a table. read_biff2_cells walks the
 * substream's records with for_each_substream_record, handing it is_cell, and passes each record
 * to Biff2Cells::read. That method checks the record's length, takes the cell's place and format
 * from its fixed header, and hands the value to one CellValues kept for the whole sheet. Between
 * records, that CellValues holds the place of a formula whose text result waits for its STRING
 * record.
 */
#include "workbook/xls/biff2_cells.hpp"

#include "workbook/xls/cell_values.hpp"
#include "workbook/xls/old_records.hpp"
#include "workbook/xls/substream_records.hpp"

namespace workbook::xls {

namespace {

// Row, column, the three attribute bytes; the value follows.
constexpr std::size_t value_offset = 7;
constexpr std::size_t format_byte = 5;  // bits 0-5: the format's index
constexpr unsigned format_mask = 0x3F;

// Every record type from blank2 to formula2 counts as a cell.
bool is_cell(std::uint16_t type) {
    return type >= old_record::blank2 && type <= old_record::formula2;
}

// Guards the fixed-offset reads below: a record shorter than its type needs is the damaged error.
void require(const Record& record, std::size_t size) {
    if (record.data.size() < size) {
        throw_damaged("记录比应有的短");
    }
}

class Biff2Cells {
public:
    Biff2Cells(const OldStyles& styles, TextDecoder& decoder, TableBuilder& table)
        : styles_(styles), values_(decoder, table, styles.date1904.value_or(false)) {}

    void read(const Record& record, RecordReader& records) {
        // Runs before the switch, so a FORMULA's pending text, set below, is not cleared by its
        // own record; any other cell record in between does clear it.
        if (is_cell(record.type)) {
            values_.cell_seen();
        }
        const std::byte* data = record.data.data();
        switch (record.type) {
        case old_record::integer2:
            require(record, value_offset + 2);
            values_.number(CellValues::place(data), load_u16(data + value_offset), format_of(data));
            break;
        case old_record::number2:
            require(record, value_offset + 8);
            values_.number(CellValues::place(data), load_f64(data + value_offset), format_of(data));
            break;
        case old_record::label2: {
            require(record, value_offset);
            // The text is read with a one-byte count, from after the header.
            ContinuedReader in(record.data.subspan(value_offset), records);
            values_.string(CellValues::place(data), in, 1);
            break;
        }
        case old_record::boolerr2:
            require(record, value_offset + 2);
            values_.bool_or_error(CellValues::place(data), data + value_offset);
            break;
        case old_record::formula2:
            require(record, value_offset + 8);
            values_.formula_result(CellValues::place(data), data + value_offset, format_of(data));
            break;
        case old_record::string2: {
            // STRING has no cell header: its whole data is the text, with a one-byte count.
            ContinuedReader in(record.data, records);
            values_.string_record(in, 1);
            break;
        }
        default: break;
        }
    }

private:
    // The cell's own format index, in the second attribute byte.
    FormatClass format_of(const std::byte* data) const {
        // The six low bits index the workbook's formats; format_class turns the index into the
        // class that CellValues formats by.
        return styles_.format_class(std::to_integer<unsigned>(data[format_byte]) & format_mask);
    }

    const OldStyles& styles_;
    CellValues values_;
};

}  // namespace

void read_biff2_cells(std::span<const std::byte> stream, std::size_t position, std::size_t end, const OldStyles& styles,
                      TextDecoder& decoder, TableBuilder& table, ReadProgress* progress) {
    Biff2Cells cells(styles, decoder, table);
    for_each_substream_record(stream, position, end, progress, is_cell,
                              [&](const Record& record, RecordReader& records) { cells.read(record, records); });
}

}  // namespace workbook::xls

/*
 * Works out what kind of sheet a BOF record opens and feeds a worksheet's cell records to
 * CellValues, which writes them into the TableBuilder. sheet_kind scans the substream's own
 * records, skipping nested BOF/EOF pairs, until a WSBOOL record, a cell or the closing EOF
 * decides. read_sheet_cells hands each top-level record to a CellReader through
 * for_each_substream_record, which adds the cell and record to any error raised. Globals supplies
 * shared strings, number formats and sheet positions; the decoder and table are shared by every
 * record read.
 */
#include "workbook/xls/sheet_cells.hpp"

#include <bit>
#include <string>

#include "workbook/xls/cell_values.hpp"
#include "workbook/xls/substream_records.hpp"

namespace workbook::xls {

namespace {

constexpr std::uint16_t substream_worksheet = 0x0010;
constexpr unsigned wsbool_dialog = 0x10;

// Where the substream at `position` ends at the latest: the next sheet's BOF
// record, or the end of the stream.
std::size_t substream_end(std::span<const std::byte> stream, std::size_t position, const Globals& globals) {
    std::size_t end = stream.size();
    for (const SheetEntry& sheet : globals.sheets) {
        // Takes the nearest sheet start after `position`: with sheets at 100, 500 and 900 and
        // position 500, the bound is 900.
        if (sheet.position > position && sheet.position < end) {
            end = sheet.position;
        }
    }
    return end;
}

// True for formulas and each value record, blanks included; the STRING record that follows a
// formula is not a cell.
bool is_cell(std::uint16_t type) {
    if (is_formula(type)) {
        return true;
    }
    switch (type) {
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

// Bit 1 picks a 30-bit signed integer, else the top 32 bits of a double with the low two cleared;
// bit 0 divides by 100: 0x193 gives 100 from 403 >> 2, then 1.0.
double rk_value(std::uint32_t rk) {
    double value = 0;
    if ((rk & 0x02U) != 0) {
        value = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
    } else {
        value = std::bit_cast<double>(static_cast<std::uint64_t>(rk & 0xFFFFFFFCU) << 32U);
    }
    return (rk & 0x01U) != 0 ? value / 100 : value;
}

// Throws damaged when the record holds fewer than `size` bytes, before any fixed offset is loaded.
void require(const Record& record, std::size_t size) {
    if (record.data.size() < size) {
        throw_damaged("记录比应有的短");
    }
}

// The cells of one worksheet.
class CellReader {
public:
    CellReader(const Globals& globals, TextDecoder& decoder, TableBuilder& table)
        : globals_(globals), values_(decoder, table, globals.date1904) {}

    void read(const Record& record, RecordReader& records) {
        // Counted before the switch, so blank and mulblank records, which add no value, still
        // count as seen.
        if (is_cell(record.type)) {
            values_.cell_seen();
        }
        const std::byte* data = record.data.data();
        if (is_formula(record.type)) {
            // Six bytes of row, column and XF, then the eight result bytes.
            require(record, 14);
            values_.formula_result(CellValues::place(data), data + 6, format_of(data));
            return;
        }
        switch (record.type) {
        case record_type::number:
            require(record, 14);
            values_.number(CellValues::place(data), load_f64(data + 6), format_of(data));
            break;
        case record_type::rk:
            require(record, 10);
            values_.number(CellValues::place(data), rk_value(load_u32(data + 6)), format_of(data));
            break;
        case record_type::mulrk: read_mulrk(record); break;
        case record_type::labelsst: {
            require(record, 10);
            const std::uint32_t index = load_u32(data + 6);
            // Checked here rather than left to at(), so a bad index throws damaged with the cell's
            // context.
            if (index >= globals_.strings.size()) {
                throw_damaged("共享字符串的编号超出共享字符串表");
            }
            values_.text(CellValues::place(data), globals_.strings.at(index));
            break;
        }
        case record_type::label:
        case record_type::rstring: {
            require(record, 6);
            // The text starts after the six-byte header and may run on into CONTINUE records,
            // which the reader takes from `records`.
            ContinuedReader in(record.data.subspan(6), records);
            values_.string(CellValues::place(data), in, 2);
            break;
        }
        case record_type::boolerr:
            require(record, 8);
            values_.bool_or_error(CellValues::place(data), data + 6);
            break;
        // Not a cell record: the string result of the formula before it, so it is handed over
        // without a place.
        case record_type::string: {
            ContinuedReader in(record.data, records);
            values_.string_record(in, 2);
            break;
        }
        default: break;
        }
    }

private:
    // The XF index sits at byte 4 of every cell record, after row and column.
    FormatClass format_of(const std::byte* data) const { return globals_.format_of(load_u16(data + 4)); }

    void read_mulrk(const Record& record) {
        // Row, first column, then (XF, RK) pairs, then the last column.
        require(record, 6);
        const std::byte* data = record.data.data();
        // Four bytes of row and first column plus two of last column leave six per (XF, RK) pair:
        // an 18-byte record gives two pairs, at bytes 4 and 10.
        const std::size_t count = (record.data.size() - 6) / 6;
        for (std::size_t i = 0; i < count; ++i) {
            const std::byte* pair = data + 4 + 6 * i;
            values_.number(CellValues::place(data, static_cast<std::uint32_t>(i)), rk_value(load_u32(pair + 2)),
                           globals_.format_of(load_u16(pair)));
        }
    }

    const Globals& globals_;
    CellValues values_;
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
    // A BOF too short to hold the substream type, or of any other type, is not a worksheet.
    if (record.data.size() < 4 || load_u16(record.data.data() + 2) != substream_worksheet) {
        return SheetKind::other;
    }
    // WSBOOL comes before the first cell; nested substreams do not count.
    int depth = 1;
    // Only records of this substream count; the scan ends at its EOF or its first cell, and a
    // worksheet is assumed then.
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
    CellReader cells(globals, decoder, table);
    // The end bound only sizes the progress; the walk itself stops at the matching EOF.
    for_each_substream_record(stream, position, substream_end(stream, position, globals), progress, is_cell,
                              [&](const Record& record, RecordReader& records) { cells.read(record, records); });
}

}  // namespace workbook::xls

/*
 * Turns each kind of cell value into text and adds it to the table at its row and column. Where it
 * builds the text, it reuses text_ as the buffer. A FORMULA whose cached result is a text only
 * records its place in pending_string_. The STRING record that follows supplies the text, and
 * cell_seen drops the place when another cell record comes first.
 */
#include "workbook/xls/cell_values.hpp"

#include "workbook/cell_text.hpp"

namespace workbook::xls {

CellValues::Place CellValues::place(const std::byte* data, std::uint32_t column_offset) {
    // The sum is taken in 32 bits, so an offset added to a column near 0xFFFF does not wrap before
    // the max_columns check.
    const std::uint32_t column = load_u16(data + 2) + column_offset;
    if (column >= max_columns) {
        throw_damaged("列号超出范围");
    }
    return {load_u16(data), column};
}

void CellValues::number(Place at, double value, FormatClass format) {
    text_.clear();
    append_serial(text_, value, format, date1904_);
    table_.add_cell(at.row, at.column, text_);
}

void CellValues::text(Place at, std::string_view text) {
    table_.add_cell(at.row, at.column, text);
}

void CellValues::string(Place at, ContinuedReader& in, int count_size) {
    text_.clear();
    decoder_.read_string(in, count_size, text_);
    table_.add_cell(at.row, at.column, text_);
}

void CellValues::bool_or_error(Place at, const std::byte* value) {
    text_.clear();
    if (std::to_integer<unsigned>(value[1]) != 0) {
        text_.append(error_text(std::to_integer<std::uint8_t>(value[0])));
    } else {
        append_bool(text_, std::to_integer<unsigned>(value[0]) != 0);
    }
    table_.add_cell(at.row, at.column, text_);
}

void CellValues::formula_result(Place at, const std::byte* result, FormatClass format) {
    if (load_u16(result + 6) != 0xFFFF) {
        number(at, load_f64(result), format);
        return;
    }
    text_.clear();
    switch (std::to_integer<unsigned>(result[0])) {
    // No cell yet: string_record adds it.
    case 0: pending_string_ = at; return;
    case 1: append_bool(text_, std::to_integer<unsigned>(result[2]) != 0); break;
    case 2: text_.append(error_text(std::to_integer<std::uint8_t>(result[2]))); break;
    default: return;  // an empty text
    }
    table_.add_cell(at.row, at.column, text_);
}

void CellValues::string_record(ContinuedReader& in, int count_size) {
    if (pending_string_) {
        const Place at = *pending_string_;
        // Cleared before the read, so a second STRING record adds nothing, and a read that throws
        // leaves no place behind.
        pending_string_.reset();
        string(at, in, count_size);
    }
}

}  // namespace workbook::xls

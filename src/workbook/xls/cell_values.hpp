// Where a cell record's value goes, whatever the BIFF version: numbers by their
// format's class, texts, booleans and error codes, a formula's cached result and
// the STRING record that carries a text result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "workbook/number_format.hpp"
#include "workbook/table.hpp"
#include "workbook/xls/biff_text.hpp"

namespace workbook::xls {

class CellValues {
public:
    struct Place {
        std::uint32_t row;
        std::uint32_t column;
    };

    CellValues(TextDecoder& decoder, TableBuilder& table, bool date1904)
        : decoder_(decoder), table_(table), date1904_(date1904) {}

    // The row and column at the start of a cell record, `column_offset` columns on; checked.
    static Place place(const std::byte* data, std::uint32_t column_offset = 0);

    // Any cell record: a STRING record after it belongs to no formula.
    void cell_seen() { pending_string_.reset(); }

    void number(Place at, double value, FormatClass format);
    void text(Place at, std::string_view text);
    // A string of `count_size`-byte count read from `in`.
    void string(Place at, ContinuedReader& in, int count_size);
    // BOOLERR's two bytes: the value, then whether it is an error code.
    void bool_or_error(Place at, const std::byte* value);
    // A FORMULA's eight-byte cached result: a number unless its last two bytes are
    // 0xFFFF, and then by its first byte a text (in the STRING record that
    // follows), a boolean, an error code or an empty text.
    void formula_result(Place at, const std::byte* result, FormatClass format);
    // The STRING record after a FORMULA whose result is a text.
    void string_record(ContinuedReader& in, int count_size);

private:
    TextDecoder& decoder_;
    TableBuilder& table_;
    bool date1904_;
    std::string text_;
    std::optional<Place> pending_string_;
};

}  // namespace workbook::xls

// The text of one Data element of an XML spreadsheet by its ss:Type, by the
// cell-text rules that every reader shares.
#pragma once

#include <string>
#include <string_view>

#include "workbook/number_format.hpp"

namespace workbook::xml2003 {

enum class DataType { number, string, boolean, date_time, error };

// The type that an ss:Type value names; false for anything else.
bool parse_data_type(std::string_view text, DataType& type) noexcept;

struct CellText {
    bool valid = true;   // false: the value is not what its type needs
    bool plain = false;  // known to hold no comma, quote or line break
};

// Appends the cell's text to `out` (nothing for an empty value).
CellText append_cell_text(std::string& out, DataType type, std::string_view value, FormatClass format, bool date1904);

}  // namespace workbook::xml2003

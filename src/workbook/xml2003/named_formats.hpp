// The number formats of an XML spreadsheet's styles: a named format ("Short Date",
// "Fixed", ...) or a format code, each to its class.
#pragma once

#include <string_view>

#include "workbook/number_format.hpp"

namespace workbook::xml2003 {

// The class of an ss:Format value; names are matched ignoring ASCII case, and
// anything that is no name is a format code.
FormatClass format_class(std::string_view format);

}  // namespace workbook::xml2003

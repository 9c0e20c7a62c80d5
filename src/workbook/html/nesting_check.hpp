// The parser's work grows with the depth of the elements it has open, so a page
// nested thousands deep would take hours. A quick scan of the tags refuses such a
// page before it is parsed.
#pragma once

#include <cstddef>
#include <string_view>

namespace workbook::html {

// Far deeper than any export nests, far below where parsing slows down.
inline constexpr std::size_t max_nesting = 1000;

// Throws Error(damaged) when the elements of the page (UTF-8) nest deeper than
// max_nesting. Elements whose end tags may be left out (td, tr, p, li...) and
// void elements are not counted, so the count never passes the parser's.
void check_nesting(std::string_view utf8);

}  // namespace workbook::html

// The reader of web pages saved under an Excel name: HTML tables (XHTML and
// Excel's own HTML too) and MHTML, Excel's "single file web page".
#pragma once

#include <string>
#include <vector>

#include "workbook/format_reader.hpp"

namespace workbook::html {

// A page is one sheet, named after its <title> or "Sheet1". An MHTML file has a
// sheet for each HTML part that holds a table, named by the workbook's sheet list
// where it has one. Both throw Error: not_workbook for a page without a table,
// damaged for a broken MIME message, too_large past the budget or a sheet's size,
// no_such_sheet.
std::vector<std::string> sheet_names(const Source& source, MemoryBudget& budget);
void read_sheet(const Source& source, const SheetRequest& request, TableBuilder& table);

inline constexpr FormatReader reader{sheet_names, read_sheet};

}  // namespace workbook::html

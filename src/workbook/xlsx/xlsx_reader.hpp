// The .xlsx reader: a worksheet of an Office Open XML workbook package.
#pragma once

#include <string>
#include <vector>

#include "workbook/format_reader.hpp"

namespace workbook::xlsx {

// Both throw Error: "unsupported" for an .ods or .xlsb package, "not a workbook"
// for a zip without a workbook, "damaged" for a broken package, part or cell,
// "no such sheet" when the chosen worksheet is not there. Progress follows the
// worksheet part's inflated bytes.
std::vector<std::string> sheet_names(const Source& source, MemoryBudget& budget);
void read_sheet(const Source& source, const SheetRequest& request, TableBuilder& table);

inline constexpr FormatReader reader{sheet_names, read_sheet};

}  // namespace workbook::xlsx

// The reader of binary workbooks (.xls): BIFF8 and BIFF5/7 in a compound file
// or as a bare record stream, BIFF2-4 worksheet files and BIFF4 workbooks.
#pragma once

#include <string>
#include <vector>

#include "workbook/format_reader.hpp"

namespace workbook::xls {

// Both throw Error: damaged for a broken structure, encrypted for a
// password-protected workbook (.xls or .xlsx), not_workbook for a compound file
// without a workbook stream or for content that is no compound file and no BIFF
// stream, unsupported for text in a code page that cannot be decoded,
// no_such_sheet when the chosen worksheet is not there. Progress follows the
// worksheet's substream.
std::vector<std::string> sheet_names(const Source& source, MemoryBudget& budget);
void read_sheet(const Source& source, const SheetRequest& request, TableBuilder& table);

inline constexpr FormatReader reader{sheet_names, read_sheet};

}  // namespace workbook::xls

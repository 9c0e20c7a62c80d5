// The reader of the XML spreadsheet of Excel 2002 and 2003 (a Workbook element in
// urn:schemas-microsoft-com:office:spreadsheet), which many report generators
// write under an .xls name. Read in one streamed pass by expat, in any encoding
// that expat knows; no DTD is allowed. The fast reading resolves the prefixes
// itself; what it leaves or fails at is read again with expat's namespaces, the
// reference (read_again.hpp). request.path forces a reading, request.paths
// notes which one read the file.
#pragma once

#include <string>
#include <vector>

#include "workbook/format_reader.hpp"

namespace workbook::xml2003 {

// Both throw Error: damaged for XML that is not well-formed or a value that its
// type does not allow, not_workbook for XML of another kind, no_such_sheet when
// the chosen worksheet is not there. Progress follows the file's bytes.
std::vector<std::string> sheet_names(const Source& source, MemoryBudget& budget);
// The same along a forced reading, for comparing the readings.
std::vector<std::string> sheet_names_along(const Source& source, MemoryBudget& budget, const PathChoice& path);
void read_sheet(const Source& source, const SheetRequest& request, TableBuilder& table);

inline constexpr FormatReader reader{sheet_names, read_sheet};

}  // namespace workbook::xml2003

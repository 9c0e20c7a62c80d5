// The reader of delimited text saved under an Excel name: tab-separated exports
// of finance sites, Excel's "Unicode Text", CSV. One sheet, "Sheet1".
#pragma once

#include <string>
#include <vector>

#include "workbook/format_reader.hpp"

namespace workbook::text {

// The encoding is the byte order mark's (UTF-8, UTF-16 LE or BE), else UTF-8 when
// the bytes are valid UTF-8, else GB18030. Both throw Error: not_workbook for a
// NUL character or bytes that are not valid in that encoding, too_large past the
// budget or a sheet's size, no_such_sheet for any sheet but the first.
std::vector<std::string> sheet_names(const Source& source, MemoryBudget& budget);
void read_sheet(const Source& source, const SheetRequest& request, TableBuilder& table);

inline constexpr FormatReader reader{sheet_names, read_sheet};

}  // namespace workbook::text

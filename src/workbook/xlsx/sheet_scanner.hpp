// A fast reader for the cells of a worksheet part, for the XML that spreadsheet
// programs write. It is as strict as the XML parser about what it reads (tags
// balanced, attributes quoted and unique, references valid, UTF-8 valid), and
// stops at anything it does not handle itself or finds wrong: a DOCTYPE, a
// comment, CDATA, a processing instruction, an unusual namespace declaration, a
// malformed construct or a damaged cell. The caller then reads the whole part
// again with the XML parser, which is the reference and says what is wrong.
#pragma once

#include <cstddef>
#include <functional>
#include <span>

#include "workbook/memory_budget.hpp"
#include "workbook/xlsx/sheet_cells.hpp"

namespace workbook::xlsx {

// Reads the part through `read` (fills the buffer it is given, 0 at the end) up
// to the end of its sheetData. True when the cells were read; false when the
// scanner stopped and the part must be read again from its start.
bool scan_worksheet(const std::function<std::size_t(std::span<char>)>& read, SheetCells& cells, MemoryBudget& budget);

}  // namespace workbook::xlsx

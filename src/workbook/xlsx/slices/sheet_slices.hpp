// Reading a large worksheet part on several threads: the part is cut into
// slices at row starts (part_slices.hpp), each slice's cells go into a table
// builder of its own, and the builders are joined in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "workbook/memory_budget.hpp"
#include "workbook/table.hpp"
#include "workbook/xlsx/package/zip_archive.hpp"
#include "workbook/xlsx/sheet/sheet_cells.hpp"
#include "workbook/xlsx/sheet/sheet_scanner.hpp"
#include "workbook/xlsx/slices/part_slices.hpp"

namespace workbook::xlsx {

// Scans one slice's cells into `rows` and settles them (keeping the last
// block's room with `keep_room`). False, with `rows` cleared, when the scanner
// left the slice (see scan_worksheet_slice).
bool scan_slice_rows(std::span<const char> bytes, SlicePlace place, RootNamespaces& root,
                     const WorksheetContext& context, TableBuilder& rows, MemoryBudget& budget, bool keep_room = false);

// True when the cells were read into `table` (which must be new). False when
// the part has to be read in one piece instead: a slice that the scanner left,
// a cut that did not fall between two rows, rows out of order across slices, or
// a broken entry; `table` is then as it was. Throws only Error(too_large) and
// what allocating threw.
bool scan_worksheet_in_slices(const ZipArchive& archive, std::uint64_t entry, const WorksheetContext& context,
                              TableBuilder& table, MemoryBudget& budget, const SliceOptions& options);

}  // namespace workbook::xlsx

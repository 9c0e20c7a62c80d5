// Reading a large worksheet part in slices (as sheet_slices.hpp does) while its
// rows go on to a SheetStream: each slice's rows are turned into records on the
// thread that scanned them, and the records are handed on in order. Only the
// first and last rows stay in the table, for a preview.
#pragma once

#include <cstdint>

#include "workbook/memory_budget.hpp"
#include "workbook/sheet_stream.hpp"
#include "workbook/table.hpp"
#include "workbook/xlsx/package/zip_archive.hpp"
#include "workbook/xlsx/sheet/sheet_cells.hpp"
#include "workbook/xlsx/slices/part_slices.hpp"

namespace workbook::xlsx {

// True when every row went to `stream`, which is closed, and `table` (which
// must be new) holds at least the first and the last streamed_edge_rows rows of
// the worksheet, its row and column counts those of the whole. False, with
// `stream` reset and `table` as it was, when the part must be read as usual:
// anything that scan_worksheet_in_slices gives up, a first slice without a
// text, a later row wider than the first slice's, or a stream that failed.
// Throws only Error(too_large) and what allocating threw, `stream` reset.
bool stream_worksheet_in_slices(const ZipArchive& archive, std::uint64_t entry, const WorksheetContext& context,
                                TableBuilder& table, MemoryBudget& budget, const SliceOptions& options,
                                SheetStream& stream);

}  // namespace workbook::xlsx

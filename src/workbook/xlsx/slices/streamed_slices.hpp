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

enum class StreamedSlices : std::uint8_t {
    // Every row went to the stream, which is closed, and the table holds at
    // least the first and the last streamed_edge_rows rows of the worksheet, its
    // row and column counts those of the whole.
    streamed,
    // Given up for what only the stream asks: a first slice without a text, a
    // later row wider than the first slice's, records too large to hold, a
    // stream that failed. Reading in slices into the table may still take it.
    refused_by_stream,
    // Given up for what scan_worksheet_in_slices gives up as well (the part is
    // small, a slice was left or did not fit, a broken entry): read it in one piece.
    left_by_slices,
};

// Unless streamed, `stream` is reset and `table` (which must be new) as it was.
// Throws only Error(too_large) and what allocating threw, `stream` reset.
StreamedSlices stream_worksheet_in_slices(const ZipArchive& archive, std::uint64_t entry,
                                          const WorksheetContext& context, TableBuilder& table, MemoryBudget& budget,
                                          const SliceOptions& options, SheetStream& stream);

}  // namespace workbook::xlsx

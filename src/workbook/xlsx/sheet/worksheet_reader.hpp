// Streams a worksheet part into a table: the XML is read as it inflates, each
// cell is rendered into one reused buffer and handed to the table builder.
#pragma once

#include <cstdint>
#include <string_view>

#include "workbook/memory_budget.hpp"
#include "workbook/sheet_stream.hpp"
#include "workbook/table.hpp"
#include "workbook/xlsx/package/zip_archive.hpp"
#include "workbook/xlsx/part_route.hpp"
#include "workbook/xlsx/sheet/sheet_cells.hpp"

namespace workbook::xlsx {

enum class SheetParser {
    scanner_first,   // the fast scanner, and the XML parser for a part that it leaves
    xml_parser,      // the XML parser alone: the reference
    scanner_slices,  // (returned only) the fast scanner on slices of a large part, on several threads
    streamed,        // (returned only) the same, its rows handed on to a SheetStream as they were read
};

// Returns the parser that read the cells. With route.scanner_first, a part of at
// least `route.slicing.min_part_size` bytes is read in slices when the machine
// has cores to spare, and in one piece when the slices do not fit together.
// With a `stream`, such a part's rows go to it where they can (streamed_slices.hpp).
SheetParser read_worksheet(const ZipArchive& archive, std::uint64_t entry, std::string_view part_name,
                           const WorksheetContext& context, TableBuilder& table, MemoryBudget& budget,
                           const PartRoute& route = {}, SheetStream* stream = nullptr);

}  // namespace workbook::xlsx

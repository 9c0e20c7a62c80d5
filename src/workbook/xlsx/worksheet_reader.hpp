// Streams a worksheet part into a table: the XML is read as it inflates, each
// cell is rendered into one reused buffer and handed to the table builder.
#pragma once

#include <cstdint>
#include <string_view>

#include "workbook/memory_budget.hpp"
#include "workbook/table.hpp"
#include "workbook/xlsx/sheet_cells.hpp"
#include "workbook/xlsx/zip_archive.hpp"

namespace workbook::xlsx {

enum class SheetParser {
    scanner_first,  // the fast scanner, and the XML parser for a part that it leaves
    xml_parser,     // the XML parser alone: the reference
};

// Returns the parser that read the cells.
SheetParser read_worksheet(const ZipArchive& archive, std::uint64_t entry, std::string_view part_name,
                           const WorksheetContext& context, TableBuilder& table, MemoryBudget& budget,
                           SheetParser parser = SheetParser::scanner_first);

}  // namespace workbook::xlsx

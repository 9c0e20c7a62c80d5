// Streams a worksheet part into a table: the XML is parsed as it inflates, each
// cell is rendered into one reused buffer and handed to the table builder.
#pragma once

#include <cstdint>
#include <string_view>

#include "workbook/memory_budget.hpp"
#include "workbook/table.hpp"
#include "workbook/xlsx/shared_strings.hpp"
#include "workbook/xlsx/styles.hpp"
#include "workbook/xlsx/zip_archive.hpp"

namespace workbook::xlsx {

struct WorksheetContext {
    const SharedStrings& strings;
    const CellStyles& styles;
    bool date1904 = false;
};

void read_worksheet(const ZipArchive& archive, std::uint64_t entry, std::string_view part_name,
                    const WorksheetContext& context, TableBuilder& table, MemoryBudget& budget);

}  // namespace workbook::xlsx

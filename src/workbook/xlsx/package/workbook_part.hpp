// What the workbook part says about its sheets and its date system.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "workbook/memory_budget.hpp"
#include "workbook/xlsx/package/zip_archive.hpp"

namespace workbook::xlsx {

struct SheetEntry {
    std::string name;
    std::string relationship_id;
};

struct WorkbookInfo {
    bool spreadsheet = false;  // the root is a SpreadsheetML workbook
    bool date1904 = false;
    std::vector<SheetEntry> sheets;  // in tab order, hidden ones included
    BudgetCharge charge;             // for the sheets
};

WorkbookInfo read_workbook_part(const ZipArchive& archive, std::uint64_t entry, std::string_view part_name,
                                MemoryBudget& budget);

}  // namespace workbook::xlsx

// The .xlsx reader: the first worksheet of an Office Open XML workbook package.
#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "workbook/memory_budget.hpp"
#include "workbook/read_progress.hpp"
#include "workbook/sheet_choice.hpp"
#include "workbook/table.hpp"

namespace workbook::xlsx {

// Throws Error: "unsupported" for an .ods or .xlsb package, "not a workbook" for a
// zip without a workbook, "damaged" for a broken package, part or cell. `choice`
// picks another worksheet than the first ("no such sheet" when it is not there).
// `progress`, if any, follows the worksheet part's inflated bytes.
Table read_first_sheet(const std::filesystem::path& path, MemoryBudget& budget, const SheetChoice& choice = {},
                       ReadProgress* progress = nullptr);

// The same for a package held in memory.
Table read_first_sheet(std::span<const std::byte> package, MemoryBudget& budget);

// The names of the worksheets in tab order, as `choice` counts them.
std::vector<std::string> worksheet_names(const std::filesystem::path& path, MemoryBudget& budget);

}  // namespace workbook::xlsx

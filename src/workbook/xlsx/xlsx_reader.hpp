// The .xlsx reader: the first worksheet of an Office Open XML workbook package.
#pragma once

#include <cstddef>
#include <filesystem>
#include <span>

#include "workbook/memory_budget.hpp"
#include "workbook/table.hpp"

namespace workbook::xlsx {

// Throws Error: "unsupported" for an .ods or .xlsb package, "not a workbook" for a
// zip without a workbook, "damaged" for a broken package, part or cell.
Table read_first_sheet(const std::filesystem::path& path, MemoryBudget& budget);

// The same for a package held in memory.
Table read_first_sheet(std::span<const std::byte> package, MemoryBudget& budget);

}  // namespace workbook::xlsx

// The reader of binary workbooks (.xls): BIFF8 and BIFF5/7 in a compound file.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "workbook/memory_budget.hpp"
#include "workbook/read_progress.hpp"
#include "workbook/sheet_choice.hpp"
#include "workbook/table.hpp"

namespace workbook::xls {

// Reads the first worksheet (in tab order) of a compound file. Throws Error:
// damaged for a broken structure, encrypted for a password-protected workbook
// (.xls or .xlsx), unsupported for BIFF2-4, not_workbook for a compound file
// without a workbook stream. A bare BIFF2-4 file (no compound file) is
// unsupported as well; any other content is not_workbook. `choice` picks another
// worksheet (no_such_sheet when it is not there); with `names`, the worksheets'
// names go there instead and the table is empty. `progress`, if any, follows the
// worksheet's substream.
workbook::Table read_first_sheet(std::span<const std::byte> file, workbook::MemoryBudget& budget,
                                 const SheetChoice& choice = {}, std::vector<std::string>* names = nullptr,
                                 ReadProgress* progress = nullptr);

}  // namespace workbook::xls

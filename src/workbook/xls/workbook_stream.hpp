// The BIFF5/7 or BIFF8 workbook stream: the globals, then a worksheet's cells.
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

// `biff_hint` (5 or 8, from the stream's name) is used when the BOF record's
// version says neither. A workbook encrypted with the default password is
// decrypted in place first. `choice` picks the worksheet; with `names`, the names
// of the worksheets go there instead and the table is empty. `progress`, if
// any, follows the worksheet's records.
Table read_workbook_stream(std::span<std::byte> stream, int biff_hint, MemoryBudget& budget,
                           const SheetChoice& choice = {}, std::vector<std::string>* names = nullptr,
                           ReadProgress* progress = nullptr);

}  // namespace workbook::xls

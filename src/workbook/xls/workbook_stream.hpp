// The BIFF5/7 or BIFF8 workbook stream: the globals, then the first worksheet's cells.
#pragma once

#include <cstddef>
#include <span>

#include "workbook/memory_budget.hpp"
#include "workbook/table.hpp"

namespace workbook::xls {

// `biff_hint` (5 or 8, from the stream's name) is used when the BOF record's
// version says neither. A workbook encrypted with the default password is
// decrypted in place first.
Table read_workbook_stream(std::span<std::byte> stream, int biff_hint, MemoryBudget& budget);

}  // namespace workbook::xls

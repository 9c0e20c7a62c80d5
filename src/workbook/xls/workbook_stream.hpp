// The BIFF5/7 or BIFF8 workbook stream: the globals, then a worksheet's cells.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "workbook/format_reader.hpp"

namespace workbook::xls {

// `biff_hint` (5 or 8, from the stream's name) is used when the BOF record's
// version says neither. A workbook encrypted with the default password is
// decrypted in place first.
std::vector<std::string> worksheet_names(std::span<std::byte> stream, int biff_hint, MemoryBudget& budget);
void read_worksheet(std::span<std::byte> stream, int biff_hint, const SheetRequest& request, TableBuilder& table);

}  // namespace workbook::xls

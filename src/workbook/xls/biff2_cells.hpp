// The cells of a BIFF2 worksheet (Excel 2.x), whose records differ from later
// versions': a cell's attributes are three bytes of its own, which name its
// number format directly; INTEGER holds small whole numbers; STRING has a one-byte count.
#pragma once

#include <cstddef>
#include <span>

#include "workbook/read_progress.hpp"
#include "workbook/table.hpp"
#include "workbook/xls/biff_text.hpp"
#include "workbook/xls/old_formats.hpp"

namespace workbook::xls {

// Adds the values of the BIFF2 worksheet whose BOF record is at `position`.
// `end`: where its substream ends at the latest, for the progress.
void read_biff2_cells(std::span<const std::byte> stream, std::size_t position, std::size_t end, const OldStyles& styles,
                      TextDecoder& decoder, TableBuilder& table, ReadProgress* progress);

}  // namespace workbook::xls

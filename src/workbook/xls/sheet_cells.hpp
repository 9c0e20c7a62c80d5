// A sheet's substream: what kind of sheet it is, and its cells.
#pragma once

#include <cstddef>
#include <span>

#include "workbook/read_progress.hpp"
#include "workbook/table.hpp"
#include "workbook/xls/biff_text.hpp"
#include "workbook/xls/globals.hpp"

namespace workbook::xls {

enum class SheetKind {
    worksheet,
    dialog,  // listed as a worksheet, marked as a dialog by its WSBOOL record
    other,   // chart, macro sheet, module
};

// What the substream whose BOF record is at `position` holds.
SheetKind sheet_kind(std::span<const std::byte> stream, std::size_t position);

// Adds the values of the worksheet whose BOF record is at `position` to `table`.
// Records of substreams nested in it (embedded charts) are passed over.
// `progress`, if any, follows the substream up to the next sheet's BOF record.
void read_sheet_cells(std::span<const std::byte> stream, std::size_t position, const Globals& globals,
                      TextDecoder& decoder, TableBuilder& table, ReadProgress* progress = nullptr);

}  // namespace workbook::xls

// A table as a full grid of texts, row_count() by column_count(), so that tests
// compare every field, the empty ones included.
#pragma once

#include <string>
#include <vector>

#include "workbook/table.hpp"

namespace test_support {

using Grid = std::vector<std::vector<std::string>>;

inline Grid table_grid(const workbook::Table& table) {
    Grid grid(table.row_count(), std::vector<std::string>(table.column_count()));
    table.for_each_row([&grid](std::uint32_t row, std::span<const workbook::CellRef> cells) {
        for (const workbook::CellRef& cell : cells) {
            grid.at(row).at(cell.column) = std::string(cell.text);
        }
    });
    return grid;
}

}  // namespace test_support

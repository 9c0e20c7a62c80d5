// Reads a built workbook into a grid of texts, or into the kind of its error.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "workbook/error.hpp"
#include "workbook/memory_budget.hpp"
#include "workbook/xls/xls_reader.hpp"
#include "xls/biff_writer.hpp"

namespace xls_test {

// Rows by columns, row_count() by column_count(), "" for empty cells.
using Grid = std::vector<std::vector<std::string>>;

inline Grid read_grid(const Bytes& file, std::size_t budget_bytes = std::size_t{1} << 30U) {
    workbook::MemoryBudget budget(budget_bytes);
    const workbook::Table table = workbook::read_with(workbook::xls::reader, workbook::Source::memory(file), {budget});
    Grid grid(table.row_count(), std::vector<std::string>(table.column_count()));
    table.for_each_row([&](std::uint32_t row, std::span<const workbook::CellRef> cells) {
        for (const workbook::CellRef& cell : cells) {
            grid.at(row).at(cell.column) = std::string(cell.text);
        }
    });
    return grid;
}

// The error that reading gives, or nothing when it reads.
inline std::optional<workbook::Error> read_error(const Bytes& file, std::size_t budget_bytes = std::size_t{1} << 30U) {
    try {
        read_grid(file, budget_bytes);
    } catch (const workbook::Error& error) {
        return error;
    }
    return std::nullopt;
}

inline std::u16string u16(std::u16string_view text) {
    return std::u16string(text);
}

}  // namespace xls_test

// What the XML spreadsheet tests compare: a document's bytes and a table as CSV text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "workbook/table.hpp"

namespace xml2003_test {

inline std::span<const std::byte> bytes_of(const std::string& text) {
    return {reinterpret_cast<const std::byte*>(text.data()), text.size()};
}

// The table as CSV lines joined by "\n", quoted where a field needs it.
inline std::string csv_of(const workbook::Table& table) {
    std::string csv;
    table.for_each_row([&](std::uint32_t row, std::span<const workbook::CellRef> cells) {
        if (row > 0) {
            csv += '\n';
        }
        std::uint32_t column = 0;
        for (const workbook::CellRef& cell : cells) {
            csv.append(cell.column - column, ',');
            column = cell.column;
            if (cell.text.find_first_of(",\"\n\r") == std::string_view::npos) {
                csv += cell.text;
            } else {
                csv += '"';
                for (const char c : cell.text) {
                    csv += c == '"' ? "\"\"" : std::string(1, c);
                }
                csv += '"';
            }
        }
        csv.append(table.column_count() - 1 - column, ',');
    });
    return csv;
}

}  // namespace xml2003_test

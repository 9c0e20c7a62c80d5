// A table as CSV text for comparing with an expected one: records end in LF,
// every record has the table's width, and a field with a comma, quote or line
// break is quoted.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "workbook/table.hpp"

namespace test_support {

inline std::string table_csv(const workbook::Table& table) {
    std::string out;
    table.for_each_row([&](std::uint32_t, std::span<const workbook::CellRef> cells) {
        std::uint32_t column = 0;
        for (const workbook::CellRef& cell : cells) {
            for (; column < cell.column; ++column) {
                out += ',';
            }
            if (cell.text.find_first_of(",\"\r\n") == std::string_view::npos) {
                out += cell.text;
            } else {
                out += '"';
                for (const char c : cell.text) {
                    out += c;
                    if (c == '"') {
                        out += '"';
                    }
                }
                out += '"';
            }
        }
        for (; column + 1 < table.column_count(); ++column) {
            out += ',';
        }
        out += '\n';
    });
    return out;
}

}  // namespace test_support

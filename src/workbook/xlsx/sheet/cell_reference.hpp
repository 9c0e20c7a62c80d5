// A1-style cell references of a worksheet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "workbook/table.hpp"

namespace workbook::xlsx {

struct CellPosition {
    std::uint32_t row;     // 0-based
    std::uint32_t column;  // 0-based
};

enum class ReferenceProblem { malformed, out_of_range };

struct ParsedReference {
    std::optional<CellPosition> position;
    ReferenceProblem problem = ReferenceProblem::malformed;
};

// The one A1 parser of every reading. "B7" -> row 6, column 1. Letters may be
// upper or lower case. Anything outside A1:XFD1048576 is out of range; anything
// else that is no reference is malformed.
ParsedReference parse_any_reference(std::string_view text) noexcept;

// Its first stage, the usual reference (capital letters then digits) read in one
// pass inline, since it is read for almost every cell: false for anything else,
// which parse_any_reference then judges.
inline bool parse_plain_reference(std::string_view text, std::uint32_t& row, std::uint32_t& column) noexcept {
    constexpr std::size_t max_letters = 3;
    constexpr std::size_t max_digits = 7;
    std::size_t i = 0;
    std::uint32_t letters = 0;
    for (; i < text.size() && i < max_letters && static_cast<unsigned>(text[i] - 'A') < 26U; ++i) {
        letters = letters * 26 + static_cast<std::uint32_t>(text[i] - 'A' + 1);
    }
    const std::size_t first_digit = i;
    std::uint32_t number = 0;
    for (; i < text.size() && i - first_digit < max_digits && static_cast<unsigned>(text[i] - '0') < 10U; ++i) {
        number = number * 10 + static_cast<std::uint32_t>(text[i] - '0');
    }
    if (first_digit == 0 || i != text.size() || i == first_digit || number == 0 || number > max_rows ||
        letters > max_columns) {
        return false;
    }
    row = number - 1;
    column = letters - 1;
    return true;
}

// Both stages.
inline ParsedReference parse_cell_reference(std::string_view text) noexcept {
    CellPosition position{};
    if (parse_plain_reference(text, position.row, position.column)) {
        return {position, ReferenceProblem::malformed};
    }
    return parse_any_reference(text);
}

// A 1-based row number as written in a row's "r" attribute, 0-based; nothing when
// it is no number or outside 1..1048576.
std::optional<std::uint32_t> parse_row_number(std::string_view text) noexcept;

}  // namespace workbook::xlsx

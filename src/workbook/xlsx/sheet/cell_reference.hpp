// A1-style cell references of a worksheet.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace workbook::xlsx {

struct CellPosition {
    std::uint32_t row;     // 0-based
    std::uint32_t column;  // 0-based
};

enum class ReferenceProblem { malformed, out_of_range };

// "B7" -> row 6, column 1. Letters may be upper or lower case. Anything outside
// A1:XFD1048576 is out of range; anything else that is no reference is malformed.
struct ParsedReference {
    std::optional<CellPosition> position;
    ReferenceProblem problem = ReferenceProblem::malformed;
};
ParsedReference parse_cell_reference(std::string_view text) noexcept;

// A 1-based row number as written in a row's "r" attribute, 0-based; nothing when
// it is no number or outside 1..1048576.
std::optional<std::uint32_t> parse_row_number(std::string_view text) noexcept;

// "B7" for row 6, column 1.
std::string cell_name(std::uint32_t row, std::uint32_t column);

}  // namespace workbook::xlsx

// The A1 name of a cell, as every reader names one in a trace.
#pragma once

#include <cstdint>
#include <string>

namespace workbook {

// "B7" for row 6, column 1 (both 0-based).
std::string cell_name(std::uint32_t row, std::uint32_t column);

// "cell B7": how an error's trace names the cell it happened in.
std::string cell_context(std::uint32_t row, std::uint32_t column);

}  // namespace workbook

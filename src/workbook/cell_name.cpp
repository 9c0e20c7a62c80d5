/*
 * Names a cell in A1 style: column letters in bijective base 26, then the 1-based row.
 */
#include "workbook/cell_name.hpp"

namespace workbook {

std::string cell_name(std::uint32_t row, std::uint32_t column) {
    std::string letters;
    // 64-bit arithmetic, so the largest column plus one and the largest row plus one cannot wrap
    // around.
    for (std::uint64_t rest = std::uint64_t{column} + 1; rest > 0; rest = (rest - 1) / 26) {
        letters.insert(letters.begin(), static_cast<char>('A' + (rest - 1) % 26));
    }
    return letters + std::to_string(std::uint64_t{row} + 1);
}

std::string cell_context(std::uint32_t row, std::uint32_t column) {
    return "cell " + cell_name(row, column);
}

}  // namespace workbook

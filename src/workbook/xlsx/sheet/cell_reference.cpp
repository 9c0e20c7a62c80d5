/*
 * Slow path of A1 parsing, for what the inline capital-only parser in the header rejects. Accepts
 * lower-case letters and sorts each failure into malformed or out of range. Also parses a row
 * attribute into a 0-based row.
 */
#include "workbook/xlsx/sheet/cell_reference.hpp"

#include "workbook/unsigned_text.hpp"

namespace workbook::xlsx {

namespace {

// Digits only, no sign; 0 stands for "none" since row numbers start at 1.
std::uint64_t parse_digits(std::string_view digits) noexcept {
    // Ten digits already exceed every valid row, and capping the length keeps the parse far from
    // overflow. Longer text gives 0, which callers reject like a missing row.
    constexpr std::size_t most_digits = 10;
    if (digits.size() > most_digits) {
        return 0;
    }
    return parse_unsigned<std::uint64_t>(digits).value_or(0);
}

}  // namespace

ParsedReference parse_any_reference(std::string_view text) noexcept {
    std::size_t letters = 0;
    std::uint64_t column = 0;
    while (letters < text.size()) {
        const char c = text[letters];
        int value = 0;
        if (c >= 'A' && c <= 'Z') {
            value = c - 'A' + 1;
        } else if (c >= 'a' && c <= 'z') {
            value = c - 'a' + 1;
        } else {
            break;
        }
        // Once the column passes max_columns it stops growing, so a long letter run cannot
        // overflow and still ends out of range. "XFD" gives 24*676+6*26+4 = 16384; "XFE" gives
        // 16385.
        if (column <= max_columns) {
            column = column * 26 + static_cast<std::uint64_t>(value);
        }
        ++letters;
    }
    const std::string_view digits = text.substr(letters);
    bool all_digits = !digits.empty();
    for (const char c : digits) {
        all_digits = all_digits && c >= '0' && c <= '9';
    }
    // No letters, no digits, or anything after the digits makes the text malformed. This is judged
    // before range, so "A1x" is malformed and "A0" is out of range.
    if (letters == 0 || !all_digits) {
        return {std::nullopt, ReferenceProblem::malformed};
    }
    const std::uint64_t row = parse_digits(digits);
    if (column > max_columns || row == 0 || row > max_rows) {
        return {std::nullopt, ReferenceProblem::out_of_range};
    }
    // The problem field carries no meaning when a position is returned.
    return {CellPosition{static_cast<std::uint32_t>(row - 1), static_cast<std::uint32_t>(column - 1)},
            ReferenceProblem::malformed};
}

std::optional<std::uint32_t> parse_row_number(std::string_view text) noexcept {
    const std::uint64_t row = parse_digits(text);
    if (row == 0 || row > max_rows) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(row - 1);
}

}  // namespace workbook::xlsx

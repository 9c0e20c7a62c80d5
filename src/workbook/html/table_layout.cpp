/*
 * Gives each table cell its top-left slot by keeping, per column, the first row that the cells
 * above leave free. Rows and row groups move a row counter forward, and the end of a group clears
 * every column's reservation. place opens a row itself when none is open, skips the columns still
 * held from above, then reserves its own span. The span parsers clamp attribute values before they
 * reach place.
 */
#include "workbook/html/table_layout.hpp"

#include <algorithm>
#include <limits>
#include <optional>

#include "workbook/table.hpp"

namespace workbook::html {

namespace {

// Marks a column taken by a cell with rowspan="0", until its row group ends.
constexpr std::uint32_t to_group_end = std::numeric_limits<std::uint32_t>::max();

// Nothing when the value is no non-negative integer; large values stop growing.
std::optional<std::uint32_t> parse_non_negative(std::string_view value) noexcept {
    std::size_t at = 0;
    while (at < value.size() &&
           (value[at] == ' ' || value[at] == '\t' || value[at] == '\n' || value[at] == '\r' || value[at] == '\f')) {
        ++at;
    }
    if (at < value.size() && value[at] == '+') {
        ++at;
    }
    // A sign with nothing after it, or text of nothing but space, gives nothing: "+" and "  " both
    // fall back to the caller's default.
    if (at == value.size() || value[at] < '0' || value[at] > '9') {
        return std::nullopt;
    }
    std::uint32_t number = 0;
    for (; at < value.size() && value[at] >= '0' && value[at] <= '9'; ++at) {
        // The cap at 1000000 keeps number * 10 from overflowing uint32, and it stays above both
        // callers' limits, so "99999999999" still clamps to 1000.
        number = std::min<std::uint32_t>(number * 10 + static_cast<std::uint32_t>(value[at] - '0'), 1000000);
    }
    return number;
}

}  // namespace

std::uint32_t parse_colspan(std::string_view value) noexcept {
    const std::optional<std::uint32_t> number = parse_non_negative(value);
    if (!number || *number == 0) {
        return 1;
    }
    return std::min<std::uint32_t>(*number, 1000);
}

std::uint32_t parse_rowspan(std::string_view value) noexcept {
    // A parsed 0 passes through unchanged, and place reads it as reaching the group end; "70000"
    // becomes 65534.
    return std::min<std::uint32_t>(parse_non_negative(value).value_or(1), 65534);
}

void TableLayout::start_row_group() noexcept {
    end_row_group();
}

void TableLayout::end_row_group() noexcept {
    end_row();
    // Every column is freed at a group's end, including those held with to_group_end.
    std::fill(free_from_.begin(), free_from_.end(), 0);
}

void TableLayout::start_row() {
    end_row();
    in_row_ = true;
    column_ = 0;
}

void TableLayout::end_row() noexcept {
    if (in_row_) {
        in_row_ = false;
        ++row_;
    }
}

Slot TableLayout::place(std::uint32_t colspan, std::uint32_t rowspan) {
    if (!in_row_) {
        start_row();
    }
    // Columns past the end of free_from_ were never reserved and are free.
    while (column_ < free_from_.size() && free_from_[column_] > row_) {
        ++column_;
    }
    const Slot slot{row_, column_};
    // Clamping to max_columns keeps free_from_ from growing past it; a cell that starts there
    // reserves nothing.
    const std::uint32_t end = std::min<std::uint32_t>(column_ + colspan, max_columns);
    if (free_from_.size() < end) {
        free_from_.resize(end, 0);
    }
    // With row_ = 2 and rowspan 3, the columns stay taken until row 5; max keeps any longer hold
    // already in place.
    const std::uint32_t free_from = rowspan == 0 ? to_group_end : row_ + rowspan;
    for (std::uint32_t column = column_; column < end; ++column) {
        free_from_[column] = std::max(free_from_[column], free_from);
    }
    column_ = std::min<std::uint32_t>(column_ + colspan, max_columns);
    return slot;
}

}  // namespace workbook::html

// The slots of one table as the HTML table model assigns them: a cell takes the
// first free slot of its row, and its colspan and rowspan reserve the slots to
// its right and below.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace workbook::html {

struct Slot {
    std::uint32_t row;  // from the table's first row
    std::uint32_t column;
};

// The rules for parsing non-negative integers, with the table model's limits:
// colspan 1 to 1000 (1 when absent, zero or not a number), rowspan up to 65534
// (1 when absent or not a number; 0 runs to the end of the row group).
std::uint32_t parse_colspan(std::string_view value) noexcept;
std::uint32_t parse_rowspan(std::string_view value) noexcept;

class TableLayout {
public:
    void start_row_group() noexcept;
    // A rowspan reaches no further than its row group: the page shows no rows
    // that hold no <tr>.
    void end_row_group() noexcept;
    void start_row();
    void end_row() noexcept;
    // The top-left slot of the next cell of the row; columns past `max_columns`
    // are not kept.
    Slot place(std::uint32_t colspan, std::uint32_t rowspan);

    // Rows the table has taken so far.
    std::uint32_t rows() const noexcept { return row_ + (in_row_ ? 1 : 0); }

private:
    // Per column, the first row that is free again below the cells above.
    std::vector<std::uint32_t> free_from_;
    std::uint32_t row_ = 0;
    std::uint32_t column_ = 0;
    bool in_row_ = false;
};

}  // namespace workbook::html

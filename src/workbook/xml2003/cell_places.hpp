// Where each Row and Cell of an XML spreadsheet's Table lands. Rows and cells
// without ss:Index follow the one before; ss:Span on a row and ss:MergeAcross on
// a cell take room; a cell with ss:MergeDown also takes room in the rows below,
// where cells without an index are placed after it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace workbook::xml2003 {

class CellPlaces {
public:
    // Throws Error(damaged) for an index outside the sheet. Indexes are 1-based as written.
    void begin_row(std::optional<std::uint64_t> index, std::uint64_t span);
    void end_row() noexcept;
    // The 0-based column of the next cell; throws Error(damaged) past the last column
    // or for a cell in a row past the last row.
    std::uint32_t place_cell(std::optional<std::uint64_t> index, std::uint64_t merge_across, std::uint64_t merge_down);
    std::uint32_t row() const noexcept { return static_cast<std::uint32_t>(row_); }

private:
    std::uint64_t row_ = 0;
    std::uint64_t next_row_ = 0;  // may pass the last row, which is fine until a cell is placed there
    std::uint64_t span_ = 0;
    std::uint64_t next_column_ = 0;
    // Per column, for merges that reach down: the row after the last one they cover,
    // and the column after them, where a cell without an index goes instead.
    std::vector<std::uint32_t> covered_until_;
    std::vector<std::uint32_t> skip_to_;
};

}  // namespace workbook::xml2003

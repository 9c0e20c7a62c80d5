#include "workbook/xml2003/cell_places.hpp"

#include <algorithm>
#include <string>

#include "workbook/error.hpp"
#include "workbook/table.hpp"

namespace workbook::xml2003 {

namespace {

Error damaged(std::string cause, std::string where) {
    Error error(ErrorKind::damaged, std::move(cause));
    error.add_context(std::move(where));
    return error;
}

}  // namespace

void CellPlaces::begin_row(std::optional<std::uint64_t> index, std::uint64_t span) {
    if (index) {
        if (*index == 0 || *index > max_rows) {
            throw damaged("行号超出 1 至 1048576 的范围", "Row ss:Index=\"" + std::to_string(*index) + "\"");
        }
        row_ = *index - 1;
    } else {
        row_ = next_row_;
    }
    span_ = std::min<std::uint64_t>(span, max_rows);
    next_column_ = 0;
}

void CellPlaces::end_row() noexcept {
    next_row_ = row_ + 1 + span_;
}

std::uint32_t CellPlaces::place_cell(std::optional<std::uint64_t> index, std::uint64_t merge_across,
                                     std::uint64_t merge_down) {
    const auto where = [this] { return "row " + std::to_string(row_ + 1); };
    if (row_ >= max_rows) {
        throw damaged("行数超出 1048576 行的上限", where());
    }
    std::uint64_t column = 0;
    if (index) {
        if (*index == 0 || *index > max_columns) {
            throw damaged("列号超出 1 至 16384 的范围", where() + ", Cell ss:Index=\"" + std::to_string(*index) + "\"");
        }
        column = *index - 1;
    } else {
        column = next_column_;
        while (column < covered_until_.size() && covered_until_[column] > row_) {
            column = skip_to_[column];
        }
        if (column >= max_columns) {
            throw damaged("单元格超出 XFD 列的范围", where());
        }
    }
    const std::uint64_t last_column =
        std::min<std::uint64_t>(column + std::min<std::uint64_t>(merge_across, max_columns), max_columns - 1);
    next_column_ = column + 1 + std::min<std::uint64_t>(merge_across, max_columns);
    if (merge_down > 0) {
        const auto until = static_cast<std::uint32_t>(row_ + 1 + std::min<std::uint64_t>(merge_down, max_rows));
        if (covered_until_.size() <= last_column) {
            covered_until_.resize(last_column + 1, 0);
            skip_to_.resize(last_column + 1, 0);
        }
        for (std::uint64_t c = column; c <= last_column; ++c) {
            if (covered_until_[c] <= until) {
                covered_until_[c] = until;
                skip_to_[c] = static_cast<std::uint32_t>(last_column + 1);
            }
        }
    }
    return static_cast<std::uint32_t>(column);
}

}  // namespace workbook::xml2003

// The number format of each cell style (cellXfs), as far as it decides how a
// number is written: general, date, time, date-time or elapsed time.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "workbook/memory_budget.hpp"
#include "workbook/number_format.hpp"
#include "workbook/xlsx/package/zip_archive.hpp"

namespace workbook::xlsx {

class CellStyles {
public:
    // No styles part: every cell is general.
    CellStyles() = default;
    static CellStyles read(const ZipArchive& archive, std::uint64_t entry, std::string_view part_name,
                           MemoryBudget& budget);

    // The class of the style index in a cell's "s" attribute; general for an index without a style.
    FormatClass format_of(std::uint64_t style) const noexcept {
        return style < classes_.size() ? classes_[style] : FormatClass::general;
    }

private:
    std::vector<FormatClass> classes_;
    BudgetCharge charge_;  // for the classes, and the formats while they were read
};

}  // namespace workbook::xlsx

// The content types of a package's parts ([Content_Types].xml).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "workbook/memory_budget.hpp"
#include "workbook/xlsx/package/zip_archive.hpp"

namespace workbook::xlsx {

class ContentTypes {
public:
    static ContentTypes read(const ZipArchive& archive, std::uint64_t entry, MemoryBudget& budget);

    // The content type of a part (name without the leading slash), or "" when none is declared.
    std::string_view of(std::string_view part) const;

private:
    std::vector<std::pair<std::string, std::string>> overrides_;  // part name, type
    std::vector<std::pair<std::string, std::string>> defaults_;   // extension, type
    BudgetCharge charge_;                                         // what the two lists hold
};

}  // namespace workbook::xlsx

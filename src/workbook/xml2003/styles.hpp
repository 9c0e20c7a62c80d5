// The number format class of each style of an XML spreadsheet, with ss:Parent
// inheritance: a style without a NumberFormat takes its parent's.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "workbook/memory_budget.hpp"
#include "workbook/number_format.hpp"

namespace workbook::xml2003 {

class StyleTable {
public:
    explicit StyleTable(MemoryBudget& budget) : charge_(budget) {}

    // A style as its Style element gives it; a later one with the same ID replaces it.
    void add(std::string id, std::string parent, std::optional<FormatClass> format);
    // General for a style that is not there, and for a chain of parents that loops.
    FormatClass class_of(std::string_view id) const;

private:
    struct Style {
        std::string parent;
        std::optional<FormatClass> format;
    };

    std::unordered_map<std::string, Style> styles_;
    BudgetCharge charge_;
};

}  // namespace workbook::xml2003

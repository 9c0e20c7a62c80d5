// The elements of a worksheet part that carry cells, written out once for every
// parser that reads one: each is known only in its proper place, all others are
// `other`. Names are local names in the spreadsheet namespace.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace workbook::xlsx {

enum class SheetElement : std::uint8_t {
    document,
    other,
    worksheet,
    sheet_data,
    row,
    cell,
    value,
    inline_string,
    run,
    text
};

struct SheetElementRule {
    SheetElement parent;
    std::string_view name;
    SheetElement element;
};

// rPh and phoneticPr stay out of an inline string's text.
inline constexpr std::array<SheetElementRule, 9> sheet_elements = {{
    {SheetElement::document, "worksheet", SheetElement::worksheet},
    {SheetElement::worksheet, "sheetData", SheetElement::sheet_data},
    {SheetElement::sheet_data, "row", SheetElement::row},
    {SheetElement::row, "c", SheetElement::cell},
    {SheetElement::cell, "v", SheetElement::value},
    {SheetElement::cell, "is", SheetElement::inline_string},
    {SheetElement::inline_string, "t", SheetElement::text},
    {SheetElement::inline_string, "r", SheetElement::run},
    {SheetElement::run, "t", SheetElement::text},
}};

constexpr SheetElement classify_sheet_element(SheetElement parent, std::string_view local) noexcept {
    for (const SheetElementRule& rule : sheet_elements) {
        if (rule.parent == parent && rule.name == local) {
            return rule.element;
        }
    }
    return SheetElement::other;
}

constexpr std::string_view sheet_element_name(SheetElement element) noexcept {
    for (const SheetElementRule& rule : sheet_elements) {
        if (rule.element == element) {
            return rule.name;
        }
    }
    return {};
}

}  // namespace workbook::xlsx

/*
 * Gives each ss:Format value its FormatClass: the fixed table of named formats is checked first,
 * and any value that matches no name is handed to classify_format_code as a format code.
 */
#include "workbook/xml2003/named_formats.hpp"

#include <array>
#include <utility>

namespace workbook::xml2003 {

namespace {

// Lengths are compared first, so only strings of equal length are walked; only A to Z are folded,
// so any other byte, including those of UTF-8, must match exactly.
bool equal_ignoring_case(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// Read as codes, several names would look like dates ("Fixed" has a "d", "Short Date" an "h").
constexpr std::array<std::pair<std::string_view, FormatClass>, 18> named{{
    {"General", FormatClass::general},
    {"General Number", FormatClass::general},
    {"General Date", FormatClass::date_time},
    {"Long Date", FormatClass::date},
    {"Medium Date", FormatClass::date},
    {"Short Date", FormatClass::date},
    {"Long Time", FormatClass::time},
    {"Medium Time", FormatClass::time},
    {"Short Time", FormatClass::time},
    {"Currency", FormatClass::general},
    {"Euro Currency", FormatClass::general},
    {"Fixed", FormatClass::general},
    {"Standard", FormatClass::general},
    {"Percent", FormatClass::general},
    {"Scientific", FormatClass::general},
    {"Yes/No", FormatClass::general},
    {"True/False", FormatClass::general},
    {"On/Off", FormatClass::general},
}};

}  // namespace

// The names are tried in table order, e.g. "short date" matches "Short Date" and gives date, while
// "0.00" matches none and goes to classify_format_code.
FormatClass format_class(std::string_view format) {
    for (const auto& [name, format_class] : named) {
        if (equal_ignoring_case(format, name)) {
            return format_class;
        }
    }
    return classify_format_code(format);
}

}  // namespace workbook::xml2003

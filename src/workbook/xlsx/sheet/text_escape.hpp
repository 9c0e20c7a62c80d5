// OOXML stores characters that XML cannot carry (a carriage return, control
// characters) as "_xHHHH_": the UTF-16 code unit in four hex digits, after a
// lower-case x only. "_x005F_" escapes the underscore itself, so that a literal
// "_x0041_" survives.
#pragma once

#include <string>
#include <string_view>

namespace workbook::xlsx {

// Appends `text` to `out` with every escape decoded; surrogate pairs written as two
// escapes are joined, a lone surrogate becomes U+FFFD.
void append_unescaped(std::string& out, std::string_view text);

// The value of one hex digit, or -1.
int hex_digit(char c) noexcept;

}  // namespace workbook::xlsx

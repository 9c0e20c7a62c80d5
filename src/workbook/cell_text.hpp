// How a cell's value becomes the text of its CSV field. One set of rules for
// every reader. Each function appends to `out`, so a reader can reuse one buffer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "workbook/number_format.hpp"

namespace workbook {

// The fewest significant digits that read back as the same double, laid out as
// ECMAScript's Number-to-String: plain decimals for 1e-6 <= |x| < 1e21, otherwise
// scientific ("1e-7", "1.5e+300"); -0 gives "0". NaN and infinities, which no
// workbook stores, give "#NUM!".
void append_number(std::string& out, double value);

// Whether `text` is already what append_number writes for the number it reads
// as, so that a reader may copy it instead of converting it twice: plain decimal
// layout, no superfluous zero or sign, at most 15 significant digits (every such
// decimal survives the trip through a double and back unchanged).
bool is_shortest_number_text(std::string_view text) noexcept;

// A number cell with its format's class: a date, time, date-time or elapsed text,
// or the number itself for general formats and values that are no valid date.
void append_serial(std::string& out, double serial, FormatClass format, bool date1904);

// An ISO 8601 date or date-time text (a t="d" cell), written by its format's
// class, and as a date-time when that class is general. A time alone lies on the
// day of serial 0; an elapsed format counts hours from the 1900 system's day 0.
// A zone offset is checked and not applied. Returns false, and appends nothing,
// when the text is no ISO 8601 date.
bool append_iso8601(std::string& out, std::string_view iso, FormatClass format);

// An ISO 8601 duration of days, hours, minutes and seconds in a t="d" cell
// ("PT0H11M0.000S": strict files hold times of day so), written exactly as the
// same length of time held as a serial number is. Returns false, and appends
// nothing, for any other text.
bool append_iso8601_duration(std::string& out, std::string_view iso, FormatClass format, bool date1904);

void append_bool(std::string& out, bool value);

// The error value of a binary workbook's error code (0x07 is "#DIV/0!"), or "#N/A" for unknown codes.
std::string_view error_text(std::uint8_t code);

// A Unicode scalar value as UTF-8; surrogates and values past U+10FFFF become U+FFFD.
void append_code_point(std::string& out, char32_t code_point);

// UTF-16 code units as UTF-8; a lone surrogate becomes U+FFFD.
void append_utf16(std::string& out, std::u16string_view units);

}  // namespace workbook

// Records of delimited text (tab- or comma-separated, fields quoted as RFC 4180
// has it) into a table, every field's text exactly as it is written.
#pragma once

#include <string_view>

#include "workbook/read_progress.hpp"
#include "workbook/table.hpp"

namespace workbook::text {

// Tab when the first line that holds a tab or a comma holds a tab; comma
// otherwise, so that text with neither is one field per line.
char choose_delimiter(std::string_view text) noexcept;

// `text` is UTF-8. A record ends at CRLF, LF or CR outside quotes. A field that
// starts with a double quote runs to the next lone quote ("" is one quote) and may
// hold the delimiter and line breaks; what follows its closing quote up to the
// delimiter is kept as written, and an unclosed quote runs to the end of the text.
// A quote inside an unquoted field is just a character. Throws Error(too_large)
// for a field past the last row or column a sheet has.
void read_delimited(std::string_view text, char delimiter, TableBuilder& table, ProgressPass& progress);

}  // namespace workbook::text

// RFC 4180 fields and records: a field that holds a comma, a double quote or a
// line break (CR or LF, each alone too) is quoted, with inner quotes doubled.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "workbook/table.hpp"

namespace csv {

bool needs_quotes(std::string_view field) noexcept;

void append_field(std::string& out, std::string_view field);

// One record of `column_count` fields from a row's non-empty cells (sorted by
// column), ended by CR LF. A record of one empty field is written as "" so that
// readers which skip blank lines still see the row.
void append_record(std::string& out, std::span<const workbook::CellRef> cells, std::uint32_t column_count);

}  // namespace csv

// RFC 4180 fields and records, for any of the accepted delimiters, quoted as
// field_rule.hpp says, with inner quotes doubled.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "csv/field_rule.hpp"
#include "workbook/table.hpp"

namespace csv {

bool needs_quotes(std::string_view field) noexcept;

void append_field(std::string& out, std::string_view field, const FieldRule& rule = comma_rule);

// One record of `column_count` fields from a row's non-empty cells (sorted by
// column), ended by CR LF. A record of one empty field is written as "" so that
// readers which skip blank lines still see the row.
void append_record(std::string& out, std::span<const workbook::CellRef> cells, std::uint32_t column_count,
                   const FieldRule& rule = comma_rule);

}  // namespace csv

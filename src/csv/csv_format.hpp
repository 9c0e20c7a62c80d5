// RFC 4180 fields and records, for any of the accepted delimiters: a field that
// holds the delimiter, a double quote or a line break (CR or LF, each alone too)
// is quoted, with inner quotes doubled.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "workbook/table.hpp"

namespace csv {

// The delimiters that the program accepts.
inline constexpr std::string_view delimiters = ",;|\t";

// The quoting rule for one delimiter, the one place where it is written.
class FieldRule {
public:
    explicit constexpr FieldRule(char delimiter = ',') : delimiter_(delimiter) {
        specials_[static_cast<unsigned char>(delimiter)] = 1;
        specials_[static_cast<unsigned char>('"')] = 1;
        specials_[static_cast<unsigned char>('\r')] = 1;
        specials_[static_cast<unsigned char>('\n')] = 1;
    }

    char delimiter() const noexcept { return delimiter_; }

    bool needs_quotes(std::string_view field) const noexcept {
        // One table look-up per byte; a loop that may leave early is not vectorised
        // into something slower than itself.
        for (const char c : field) {
            if (specials_[static_cast<unsigned char>(c)] != 0) {
                return true;
            }
        }
        return false;
    }

    // Whether a cell that its reader marked plain (no comma, quote or line break)
    // needs no look here either.
    bool trusts_plain() const noexcept { return delimiter_ == ','; }

private:
    char delimiter_;
    std::array<std::uint8_t, 256> specials_{};
};

// The comma's rule, the file's default.
inline constexpr FieldRule comma_rule{','};

bool needs_quotes(std::string_view field) noexcept;

void append_field(std::string& out, std::string_view field, const FieldRule& rule = comma_rule);

// One record of `column_count` fields from a row's non-empty cells (sorted by
// column), ended by CR LF. A record of one empty field is written as "" so that
// readers which skip blank lines still see the row.
void append_record(std::string& out, std::span<const workbook::CellRef> cells, std::uint32_t column_count,
                   const FieldRule& rule = comma_rule);

}  // namespace csv

// How many terminal columns text takes: East Asian wide characters take two,
// combining marks none. Used to align the table's preview.
#pragma once

#include <cstddef>
#include <string_view>

namespace workbook {

// Decodes the UTF-8 sequence at `pos` and moves past it; a byte that starts no
// valid sequence gives U+FFFD and moves one byte.
char32_t next_code_point(std::string_view text, std::size_t& pos) noexcept;

int code_point_width(char32_t code_point) noexcept;

std::size_t display_width(std::string_view text) noexcept;

}  // namespace workbook

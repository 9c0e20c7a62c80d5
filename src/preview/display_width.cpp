/*
 * Counts terminal columns of UTF-8 text by decoding one code point at a time and looking each up
 * in two sorted tables of inclusive ranges. A code point in the first table takes no column, one
 * in the second takes two, and any other takes one. A byte that starts no valid sequence decodes
 * to U+FFFD and moves one byte, so the count always advances.
 */
#include "preview/display_width.hpp"

#include <algorithm>
#include <array>
#include <iterator>

#include "workbook/utf8.hpp"

namespace workbook {
namespace {

struct Range {
    char32_t first;
    char32_t last;
};

// Both tables are sorted by first and do not overlap; in_ranges depends on that for its binary
// search.
constexpr std::array<Range, 12> zero_width{{
    {0x0300, 0x036F},
    {0x0483, 0x0489},
    {0x0591, 0x05BD},
    {0x1AB0, 0x1AFF},
    {0x1DC0, 0x1DFF},
    {0x200B, 0x200F},
    {0x202A, 0x202E},
    {0x2060, 0x2064},
    {0x20D0, 0x20FF},
    {0xFE00, 0xFE0F},
    {0xFE20, 0xFE2F},
    {0xFEFF, 0xFEFF},
}};

constexpr std::array<Range, 21> wide{{
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC}, {0x25FD, 0x25FE}, {0x2614, 0x2615},
    {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF}, {0xA000, 0xA4CF}, {0xA960, 0xA97F},
    {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F}, {0xFF00, 0xFF60}, {0xFFE0, 0xFFE6},
    {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x3FFFD},
}};

// upper_bound finds the first range that starts after c, so only the range before it can hold c.
// Example: c = 0x0301 stops at the range after {0x0300, 0x036F}, whose last covers c, so the width
// is 0.
template <std::size_t N>
bool in_ranges(const std::array<Range, N>& ranges, char32_t c) {
    const auto it = std::upper_bound(ranges.begin(), ranges.end(), c,
                                     [](char32_t value, const Range& r) { return value < r.first; });
    return it != ranges.begin() && c <= std::prev(it)->last;
}

}  // namespace

char32_t next_code_point(std::string_view text, std::size_t& pos) noexcept {
    const workbook::Utf8Sequence sequence = workbook::decode_utf8(text.substr(pos));
    // A length of zero means no valid sequence starts here; moving exactly one byte keeps
    // display_width's loop finite.
    if (sequence.length == 0) {
        ++pos;
        return 0xFFFD;
    }
    pos += sequence.length;
    return sequence.value;
}

int code_point_width(char32_t code_point) noexcept {
    if (in_ranges(zero_width, code_point)) {
        return 0;
    }
    return in_ranges(wide, code_point) ? 2 : 1;
}

std::size_t display_width(std::string_view text) noexcept {
    std::size_t width = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        width += static_cast<std::size_t>(code_point_width(next_code_point(text, pos)));
    }
    return width;
}

}  // namespace workbook

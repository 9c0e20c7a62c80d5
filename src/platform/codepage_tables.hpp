// The code pages that the program decodes with its own copy of Windows' tables on
// every system: the single-byte DOS, ANSI and Mac ones, and the Mac ones of one or
// two bytes a character. iconv lacks some of them and differs from Windows in
// others, and the same workbook must give the same text everywhere.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

using SingleByteTable = std::array<char16_t, 256>;

// What a byte of a double-byte code page begins: for a lead byte, the run of trail
// bytes that the code page defines, as an index into the table's pairs.
struct LeadByte {
    bool lead = false;
    std::uint8_t first_trail = 0;
    std::uint16_t trail_count = 0;
    std::uint32_t start = 0;
};

struct DoubleByteTable {
    SingleByteTable single;  // the bytes that begin no pair
    std::array<LeadByte, 256> leads;
    std::span<const char16_t> pairs;
    char16_t default_char;  // a pair outside its lead byte's run, or a lead byte without its trail
};

// The table of a code page, or null when the system's converter is used for it.
const SingleByteTable* single_byte_table(int codepage);
const DoubleByteTable* double_byte_table(int codepage);

// Bytes through a table as UTF-8.
std::string decode_single_byte(const SingleByteTable& table, std::string_view bytes);
std::string decode_double_byte(const DoubleByteTable& table, std::string_view bytes);

// Whether the code page has one of the tables above, and its bytes decoded through it.
bool has_own_table(int codepage);
std::optional<std::string> decode_by_own_table(int codepage, std::string_view bytes);

}  // namespace platform

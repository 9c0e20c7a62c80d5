// The single-byte DOS and Mac code pages that the program decodes with its own
// copy of Windows' tables on every system: iconv lacks some of them and differs
// from Windows in others, and the same workbook must give the same text everywhere.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace platform {

using SingleByteTable = std::array<char16_t, 256>;

// The table of a code page, or null when the system's converter is used for it.
const SingleByteTable* single_byte_table(int codepage);

// Bytes through a table as UTF-8.
std::string decode_single_byte(const SingleByteTable& table, std::string_view bytes);

}  // namespace platform

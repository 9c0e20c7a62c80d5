// Record numbers of the Excel 2.x to 4.0 formats (BIFF2, BIFF3, BIFF4) that
// BIFF5 and later renumbered or dropped.
#pragma once

#include <cstdint>

namespace workbook::xls::old_record {

// BIFF2 cells: row, column, three attribute bytes, then the value.
inline constexpr std::uint16_t blank2 = 0x0001;
inline constexpr std::uint16_t integer2 = 0x0002;
inline constexpr std::uint16_t number2 = 0x0003;
inline constexpr std::uint16_t label2 = 0x0004;
inline constexpr std::uint16_t boolerr2 = 0x0005;
inline constexpr std::uint16_t formula2 = 0x0006;
inline constexpr std::uint16_t string2 = 0x0007;

inline constexpr std::uint16_t format2 = 0x001E;  // BIFF2 and BIFF3: the code only
inline constexpr std::uint16_t format4 = 0x041E;  // BIFF4: a number field, then the code
inline constexpr std::uint16_t xf2 = 0x0043;
inline constexpr std::uint16_t xf3 = 0x0243;
inline constexpr std::uint16_t xf4 = 0x0443;
inline constexpr std::uint16_t bundlesheet = 0x008F;  // BIFF4W: a sheet's name

}  // namespace workbook::xls::old_record

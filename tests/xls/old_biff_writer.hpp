// Records of Excel 2.x to 4.0 (BIFF2, BIFF3, BIFF4), for the tests of the
// reader of worksheet files and BIFF4 workbooks. BIFF3 and BIFF4 cells are laid
// out as BIFF5's (biff_writer.hpp), under their own FORMULA number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "xls/biff_writer.hpp"

namespace xls_test {

// BIFF2 cells: row, column, three attribute bytes (the second names the number format), value.
Bytes integer2(unsigned row, unsigned column, unsigned format, unsigned value);
Bytes number2(unsigned row, unsigned column, unsigned format, double value);
Bytes label2(unsigned row, unsigned column, std::string_view bytes);
Bytes boolerr2(unsigned row, unsigned column, unsigned value, bool error);
Bytes formula2_number(unsigned row, unsigned column, unsigned format, double value);
// 0 text (a STRING follows), 1 boolean, 2 error, 3 empty text; `value` is the boolean or the error code.
Bytes formula2_special(unsigned row, unsigned column, unsigned kind, unsigned value = 0);
Bytes string2(std::string_view bytes);
Bytes blank2(unsigned row, unsigned column);

// A record as built, under another number (FORMULA is 0x0206 in BIFF3, 0x0406 in BIFF4).
Bytes renumbered(Bytes record, std::uint16_t type);
// BIFF3 and BIFF4 STRING: a two-byte count, then the bytes.
Bytes string3(std::string_view bytes);

// FORMAT: 0x001E with the code alone in BIFF2 and BIFF3, 0x041E with a number field first in BIFF4.
Bytes format_old(int biff, std::string_view code, std::uint16_t number_field = 0);
// XF: BIFF2's (4 bytes, not what cells take their format from), BIFF3's and BIFF4's (12 bytes).
Bytes xf_old(int biff, unsigned format, bool style = false);

// BOF, the records, EOF.
Bytes worksheet_file(int biff, const Bytes& records);

struct OldSheet {
    std::string name;                  // in the workbook's code page
    std::uint16_t substream = 0x0010;  // worksheet 0x0010, chart 0x0020, macro sheet 0x0040
    Bytes records;
};

// Where a BIFF4 workbook names its sheets (BUNDLESHEET, 0x008F).
enum class NameLayout {
    before_each_sheet,  // before each sheet's BOF: the substream's size, then the name
    in_globals,         // in the globals: stream position and type, then the name
};

// A BIFF4 workbook: globals (BOF of type 0x0100, `globals`, EOF), then the sheets.
Bytes biff4_workbook(const Bytes& globals, const std::vector<OldSheet>& sheets,
                     NameLayout layout = NameLayout::before_each_sheet);

}  // namespace xls_test

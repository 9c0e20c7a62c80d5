// Streams of Excel 2.x to 4.0: a BIFF2, BIFF3 or BIFF4 worksheet file (one
// sheet's substream), and a BIFF4 workbook (BIFF4W: a globals substream, then
// each sheet's own substream, with its own formats).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "workbook/format_reader.hpp"

namespace workbook::xls {

// 2, 3 or 4 for the BOF record of these versions, else 0.
int old_biff_version(std::uint16_t bof_type);

// `file_sheet_name` names the one sheet of a worksheet file, as Excel shows it.
// Both throw Error: damaged, encrypted (FILEPASS), unsupported (a code page
// that cannot be decoded), no_such_sheet.
std::vector<std::string> old_sheet_names(std::span<const std::byte> stream, const std::string& file_sheet_name);
void read_old_sheet(std::span<const std::byte> stream, const std::string& file_sheet_name, const SheetRequest& request,
                    TableBuilder& table);

}  // namespace workbook::xls

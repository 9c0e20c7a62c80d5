// The namespaces of the XML spreadsheet of Excel 2002 and 2003.
#pragma once

#include <string_view>

namespace workbook::xml2003 {

inline constexpr std::string_view spreadsheet_ns = "urn:schemas-microsoft-com:office:spreadsheet";
inline constexpr std::string_view excel_ns = "urn:schemas-microsoft-com:office:excel";

}  // namespace workbook::xml2003

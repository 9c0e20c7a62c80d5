// The sheet list that Excel writes into the pages it saves (inside a
// conditional comment): each sheet's name and the page that holds it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace workbook::html {

struct ListedSheet {
    std::string name;    // entities decoded
    std::string source;  // the page's link ("sheet001.htm"); empty when the sheet is this page
};

// The <x:ExcelWorksheet> entries of a decoded page, in order; none when it has no list.
std::vector<ListedSheet> workbook_sheet_list(std::string_view utf8);

}  // namespace workbook::html

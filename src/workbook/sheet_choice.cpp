/*
 * Maps a SheetChoice to an index into the worksheet names, or throws an error that quotes the
 * request and lists every worksheet there is.
 */
#include "workbook/sheet_choice.hpp"

#include <algorithm>

#include "workbook/error.hpp"

namespace workbook {

std::size_t choose_sheet(std::span<const std::string> worksheets, const SheetChoice& choice) {
    // With a name, the position is ignored and the first of any duplicate names wins. Position 2
    // of {"A","B"} gives index 1, while 0 or 3 falls through to the error.
    if (choice.name) {
        const auto found = std::find(worksheets.begin(), worksheets.end(), *choice.name);
        if (found != worksheets.end()) {
            return static_cast<std::size_t>(found - worksheets.begin());
        }
    } else if (choice.position >= 1 && choice.position <= worksheets.size()) {
        return choice.position - 1;
    }
    const std::string asked = choice.name ? "“" + *choice.name + "”" : "第 " + std::to_string(choice.position) + " 个";
    std::string there;
    for (const std::string& name : worksheets) {
        there += there.empty() ? "“" + name + "”" : "、“" + name + "”";
    }
    throw Error(ErrorKind::no_such_sheet,
                "没有工作表" + asked + "，现有的工作表：" + (there.empty() ? std::string("无") : there));
}

}  // namespace workbook

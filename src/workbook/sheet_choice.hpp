// Which worksheet to read: worksheets are counted from 1 in tab order, as the
// first-worksheet rule counts them (chart, dialog and macro sheets are passed
// over), or found by their exact name.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>

namespace workbook {

struct SheetChoice {
    std::size_t position = 1;         // used when there is no name
    std::optional<std::string> name;  // matched exactly
};

// The index into `worksheets` (their names in tab order) that `choice` picks.
// Throws Error(no_such_sheet), whose cause lists the worksheets there are.
std::size_t choose_sheet(std::span<const std::string> worksheets, const SheetChoice& choice);

}  // namespace workbook

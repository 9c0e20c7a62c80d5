// The plain-text rendering of a table for standard output: bounded whatever the
// table's size. It shows the first and last rows with their sheet row numbers,
// as many columns (headed A, B, ...) as fit a 120-column screen, long cells cut
// with "...", line breaks and tabs shown as \r, \n and \t, aligned by display
// width, and ends with "[N rows x M columns]".
#pragma once

#include <ostream>

#include "workbook/table.hpp"

namespace workbook {

void render_preview(const Table& table, std::ostream& out);

}  // namespace workbook

// The data of a web page: every row of every table that is not inside another
// table's cell, in document order, one record each. Text outside tables is not
// data; a table inside a cell is that cell's text.
#pragma once

#include <string>
#include <string_view>

#include "workbook/html/html_document.hpp"
#include "workbook/memory_budget.hpp"
#include "workbook/read_progress.hpp"
#include "workbook/table.hpp"

namespace workbook::html {

struct PageSummary {
    bool has_table = false;
    std::string title;  // as shown; empty when the page has none
};

// Reads the tables of the page (`utf8`, decoded) into `table`, moving `progress`
// on through the page's bytes. Throws Error(too_large) past the budget or a
// sheet's rows and columns. `route` says which reading may walk the page.
PageSummary read_page_tables(std::string_view utf8, MemoryBudget& budget, TableBuilder& table, ProgressPass& progress,
                             const PageRoute& route = {});

// The page's <title> as shown, read from the markup before its end tag only.
std::string page_title(std::string_view utf8, MemoryBudget& budget);

}  // namespace workbook::html

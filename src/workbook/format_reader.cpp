/*
 * Reads one worksheet with a given format's reader into a budget-charged builder and returns the
 * finished table.
 */
#include "workbook/format_reader.hpp"

#include <utility>

namespace workbook {

Table read_with(const FormatReader& format, const Source& source, const SheetRequest& request) {
    TableBuilder table(request.budget);
    format.read_sheet(source, request, table);
    return std::move(table).finish();
}

}  // namespace workbook

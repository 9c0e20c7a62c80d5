// Workbook streams with the irregularities that real writers produce and that
// trusted readers accept, each with the table it must give. The reader's tests
// read them, and the fuzz targets start from them.
#pragma once

#include <string>
#include <vector>

#include "xls/biff_writer.hpp"

namespace xls_test {

struct LenientWorkbook {
    const char* name;
    int biff;                                        // 8 for a "Workbook" stream, 5 for a "Book" stream
    Bytes stream;                                    // the workbook stream
    std::vector<std::vector<std::string>> expected;  // rows by columns, "" for an empty cell

    Bytes file() const { return build_compound_file({{biff == 8 ? u"Workbook" : u"Book", stream}}).bytes; }
};

std::vector<LenientWorkbook> lenient_workbooks();

}  // namespace xls_test

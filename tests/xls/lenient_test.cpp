// What real writers get wrong and trusted readers accept: read what is there,
// never guess a cell value, never drop one that is there.
#include <gtest/gtest.h>

#include "xls/lenient_workbooks.hpp"
#include "xls/read_helpers.hpp"

namespace xls_test {
namespace {

TEST(xls_lenient, EachIrregularWorkbookReadsToItsTable) {
    for (const LenientWorkbook& workbook : lenient_workbooks()) {
        SCOPED_TRACE(workbook.name);
        try {
            EXPECT_EQ(read_grid(workbook.file()), workbook.expected);
        } catch (const workbook::Error& error) {
            ADD_FAILURE() << error.message();
        }
    }
}

}  // namespace
}  // namespace xls_test

// Whole .xlsx packages: the zip, the package and workbook relationships, the
// content types, shared strings, styles and the first worksheet.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.hpp"
#include "workbook/error.hpp"
#include "workbook/xlsx/xlsx_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    workbook::MemoryBudget budget(fuzz::budget_bytes);
    try {
        fuzz::exercise(workbook::read_with(workbook::xlsx::reader, workbook::Source::memory(fuzz::as_bytes(data, size)),
                                           {budget}));
    } catch (const workbook::Error&) {
    }
    return 0;
}

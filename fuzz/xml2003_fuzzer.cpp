// The XML Spreadsheet 2003 reader on a whole document: styles, worksheets and
// their cells. The first byte picks what is read: the first worksheet, the
// second, or only the worksheets' names.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.hpp"
#include "workbook/error.hpp"
#include "workbook/xml2003/xml2003_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const unsigned mode = data[0] % 3U;
    const workbook::Source source = workbook::Source::memory(fuzz::as_bytes(data + 1, size - 1));
    workbook::MemoryBudget budget(fuzz::budget_bytes);
    try {
        if (mode == 2) {
            workbook::xml2003::reader.sheet_names(source, budget);
        } else {
            fuzz::exercise(workbook::read_with(workbook::xml2003::reader, source,
                                               {budget, workbook::SheetChoice{mode + 1, std::nullopt}}));
        }
    } catch (const workbook::Error&) {
    }
    return 0;
}

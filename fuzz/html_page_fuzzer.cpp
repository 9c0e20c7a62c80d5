// Web pages and MHTML files as the HTML reader takes them: encoding sniffing,
// MIME parts, the parser, the table model and the text as shown. The first byte
// picks the sheet, so that MHTML files with several sheets are read past the first.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.hpp"
#include "workbook/error.hpp"
#include "workbook/html/html_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const workbook::Source source = workbook::Source::memory(fuzz::as_bytes(data + 1, size - 1));
    workbook::MemoryBudget budget(fuzz::budget_bytes);
    try {
        const workbook::SheetRequest request{budget, workbook::SheetChoice{std::size_t{data[0] % 3U} + 1, {}}};
        fuzz::exercise(workbook::read_with(workbook::html::reader, source, request));
        workbook::html::reader.sheet_names(source, budget);
    } catch (const workbook::Error&) {
    }
    return 0;
}

// Web pages and MHTML files as the HTML reader takes them: encoding sniffing,
// MIME parts, the parser, the table model and the text as shown. The first byte
// picks the sheet, so that MHTML files with several sheets are read past the first.
// The rest, taken as a page of UTF-8, is also walked by the fast reading and by the
// parser: where the fast reading takes it, the two walks must be the same.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "fuzz_support.hpp"
#include "support/html_events.hpp"
#include "workbook/error.hpp"
#include "workbook/html/html_reader.hpp"

namespace {

void compare_walks(std::string_view page, bool pass_over_hidden) {
    workbook::MemoryBudget budget(fuzz::budget_bytes);
    try {
        const test_support::BothWalks walks = test_support::walk_both(page, budget, pass_over_hidden);
        if ((walks.left && !walks.fast.empty()) || (!walks.left && walks.fast != walks.parser)) {
            std::fprintf(stderr, "parser: %s\nfast:   %s\n", walks.parser.c_str(), walks.fast.c_str());
            std::abort();
        }
    } catch (const workbook::Error&) {
    }
}

}  // namespace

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
    const std::string_view page(reinterpret_cast<const char*>(data + 1), size - 1);
    compare_walks(page, (data[0] & 0x80U) != 0);
    return 0;
}

// Delimited text as the text reader takes it: encodings, delimiters, quoting
// and line ends.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.hpp"
#include "workbook/error.hpp"
#include "workbook/text/text_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const workbook::Source source = workbook::Source::memory(fuzz::as_bytes(data, size));
    workbook::MemoryBudget budget(fuzz::budget_bytes);
    try {
        fuzz::exercise(workbook::read_with(workbook::text::reader, source, {budget}));
    } catch (const workbook::Error&) {
    }
    return 0;
}

// The BIFF workbook stream without its compound file: globals (SST, FORMAT, XF,
// BOUNDSHEET, CODEPAGE), CONTINUE records and the first worksheet's cells.
// The first byte picks the version assumed when the BOF does not say. Streams
// encrypted with the default password are decrypted first.
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "fuzz_support.hpp"
#include "workbook/error.hpp"
#include "workbook/xls/workbook_stream.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const int biff_hint = (data[0] & 1U) != 0 ? 8 : 5;
    // The reader decrypts a workbook stream in place.
    const std::span<const std::byte> input = fuzz::as_bytes(data + 1, size - 1);
    std::vector<std::byte> stream(input.begin(), input.end());
    workbook::MemoryBudget budget(fuzz::budget_bytes);
    try {
        workbook::TableBuilder table(budget);
        workbook::xls::read_worksheet(stream, biff_hint, {budget}, table);
        fuzz::exercise(std::move(table).finish());
    } catch (const workbook::Error&) {
    }
    return 0;
}

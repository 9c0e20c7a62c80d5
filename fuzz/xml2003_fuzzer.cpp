// The XML Spreadsheet 2003 reader on a whole document: styles, worksheets and
// their cells. The first byte picks what is read: the first worksheet, the
// second, or only the worksheets' names. Each is read by the usual route (the
// fast readings, the scanner and then expat without namespaces, with prefixes
// resolved by the handler) and by expat with its namespaces alone, the
// reference: when a fast reading kept the document, the two must give the same
// table (or names, or kind of failure).
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.hpp"
#include "workbook/error.hpp"
#include "workbook/xml2003/xml2003_reader.hpp"

namespace {

using namespace workbook;

// What a reading gave, as text: every cell with its place, or the kind of failure;
// `fast` says whether the fast reading kept the document.
std::string read_as_text(const Source& source, unsigned mode, PathChoice::Reading reading, bool& fast) {
    MemoryBudget budget(fuzz::budget_bytes);
    ReadPaths paths;
    std::string text;
    try {
        if (mode == 2) {
            for (const std::string& name : xml2003::sheet_names_along(source, budget, PathChoice{reading, false})) {
                text += name + "\n";
            }
        } else {
            SheetRequest request(budget, SheetChoice{mode + 1, std::nullopt});
            request.path.reading = reading;
            request.paths = &paths;
            const Table table = read_with(xml2003::reader, source, request);
            fuzz::exercise(table);
            text = std::to_string(table.row_count()) + "x" + std::to_string(table.column_count()) + "\n";
            table.for_each_row([&text](std::uint32_t row, std::span<const CellRef> cells) {
                for (const CellRef& cell : cells) {
                    text += std::to_string(row) + "," + std::to_string(cell.column) + (cell.plain ? "p" : "q") + "=";
                    text += cell.text;
                    text += "\n";
                }
            });
        }
    } catch (const Error& error) {
        text = "failed: " + std::string(kind_name(error.kind()));
    }
    // The names have no paths to note: the fast reading either kept them or gave what the reference gave.
    fast = mode == 2 || (!paths.parts.empty() && paths.parts.front().reading != "expat");
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const unsigned mode = data[0] % 3U;
    const Source source = Source::memory(fuzz::as_bytes(data + 1, size - 1));
    bool fast = false;
    const std::string usual = read_as_text(source, mode, PathChoice::Reading::usual, fast);
    bool unused = false;
    const std::string reference = read_as_text(source, mode, PathChoice::Reading::reference, unused);
    if (fast && usual != reference && usual != "failed: too large" && reference != "failed: too large") {
        __builtin_trap();
    }
    return 0;
}

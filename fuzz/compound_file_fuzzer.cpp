// Whole .xls files: first the compound file (OLE2) layer alone (header, DIFAT,
// FAT, directory tree, regular and mini streams), then the reader on top of it,
// which also reads files that are no compound file: BIFF2-4 worksheet files,
// BIFF4 workbooks and bare BIFF5/BIFF8 streams.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "fuzz_support.hpp"
#include "workbook/error.hpp"
#include "workbook/xls/compound_file.hpp"
#include "workbook/xls/xls_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const workbook::xls::CompoundFile file(fuzz::as_bytes(data, size));
        for (const auto* name : {u"Workbook", u"Book", u"EncryptedPackage"}) {
            if (const std::optional<std::size_t> entry = file.find_stream(name)) {
                static_cast<void>(file.read_stream(*entry));
            }
        }
    } catch (const workbook::Error&) {
        return 0;
    }
    workbook::MemoryBudget budget(fuzz::budget_bytes);
    try {
        fuzz::exercise(
            workbook::read_with(workbook::xls::reader, workbook::Source::memory(fuzz::as_bytes(data, size)), {budget}));
    } catch (const workbook::Error&) {
    }
    return 0;
}

// The CSV writer's property: whatever table it is given, the file it writes
// parses back, by the strict RFC 4180 reader of the tests, to the same fields.
// The input is a list of (row, column, text) cells in any order, so that the
// table builder's reordering and overwriting are exercised on the way.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "csv/csv_writer.hpp"
#include "fuzz_support.hpp"
#include "support/rfc4180_parser.hpp"

namespace {

namespace fs = std::filesystem;

// One folder per process, removed at exit.
class Folder {
public:
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "csv_writer_fuzz_XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        path_ = pattern;
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

const Folder& folder() {
    static const Folder instance;
    return instance;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

[[noreturn]] void fail(const std::string& what) {
    std::cerr << "csv_writer_fuzzer: " << what << '\n';
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    workbook::MemoryBudget budget(fuzz::budget_bytes);
    workbook::TableBuilder builder(budget);
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::string> expected;  // the later cell wins
    while (input.remaining_bytes() > 0) {
        const auto row = input.ConsumeIntegralInRange<std::uint32_t>(0, 40);
        const auto column = input.ConsumeIntegralInRange<std::uint32_t>(0, 12);
        std::string text = input.ConsumeRandomLengthString(64);
        builder.add_cell(row, column, text);
        if (text.empty()) {
            expected.erase({row, column});
        } else {
            expected[{row, column}] = std::move(text);
        }
    }
    const workbook::Table table = std::move(builder).finish();

    std::uint32_t rows = 0;
    std::uint32_t columns = 0;
    for (const auto& [place, text] : expected) {
        rows = std::max(rows, place.first + 1);
        columns = std::max(columns, place.second + 1);
    }
    test_support::CsvRecords grid(rows, std::vector<std::string>(columns));
    for (const auto& [place, text] : expected) {
        grid[place.first][place.second] = text;
    }

    const fs::path output = folder().path() / "table.csv";
    csv::write_file(table, output);
    const std::string written = read_file(output);
    test_support::CsvRecords parsed;
    try {
        parsed = test_support::parse_rfc4180(written);
    } catch (const test_support::Rfc4180Error& error) {
        fail(std::string("not RFC 4180: ") + error.what());
    }
    if (parsed != grid) {
        fail("the fields read back differ from the table's");
    }
    if (rows > 0 && !written.ends_with("\r\n")) {
        fail("the last record does not end with CR LF");
    }
    return 0;
}

// A read's progress through its worksheet, in both formats: it climbs in steps
// of blocks, never back and never past the worksheet's size, and ends there; a
// read without it gives the same table.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "conversion/temp_folder.hpp"
#include "support/progress_watch.hpp"
#include "support/xlsx_builder.hpp"
#include "workbook/read.hpp"
#include "xls/biff_writer.hpp"
#include "xlsx/table_grid.hpp"

namespace {

namespace fs = std::filesystem;
using xls_test::operator+;

// A worksheet of `rows` rows, each with a number, a date and a text.
std::string worksheet_xml(int rows) {
    std::string xml = "<worksheet xmlns=\"" + std::string(test_support::xlsx_main_ns) + "\"><sheetData>";
    for (int row = 1; row <= rows; ++row) {
        const std::string r = std::to_string(row);
        xml += "<row r=\"" + r + "\"><c r=\"A" + r + "\"><v>" + r + ".25</v></c><c r=\"B" + r + "\" s=\"1\"><v>" +
               std::to_string(40000 + row) + "</v></c><c r=\"C" + r + "\" t=\"inlineStr\"><is><t>第" + r +
               "行</t></is></c></row>";
    }
    return xml + "</sheetData></worksheet>";
}

// The records of a worksheet of `rows` rows of three cells.
xls_test::Bytes sheet_records(unsigned rows, double first) {
    xls_test::Bytes records;
    for (unsigned row = 0; row < rows; ++row) {
        records = std::move(records) + xls_test::number(row, 0, 0, first + row) +
                  xls_test::rk(row, 1, 0, xls_test::rk_integer(static_cast<std::int32_t>(row))) +
                  xls_test::label8(row, 2, u"行");
    }
    return records;
}

// The bytes of a worksheet's substream: its BOF, its records and its EOF.
std::uint64_t substream_size(const xls_test::Bytes& records) {
    return xls_test::bof(8, 0x0010).size() + records.size() + xls_test::eof().size();
}

struct ProgressCase {
    std::string name;
    std::function<std::uint64_t(const fs::path&)> write;  // writes the file, returns the worksheet's size
    workbook::SheetChoice sheet;
};

std::ostream& operator<<(std::ostream& out, const ProgressCase& c) {
    return out << c.name;
}

class ReadProgressOfAWorkbook : public testing::TestWithParam<ProgressCase> {};

TEST_P(ReadProgressOfAWorkbook, ClimbsInStepsToTheWorksheetsSizeAndChangesNothing) {
    const ProgressCase& c = GetParam();
    const test_support::TempFolder folder;
    const fs::path path = folder.path() / "book";
    const std::uint64_t total = c.write(path);

    workbook::ReadOptions options;
    options.sheet = c.sheet;
    const test_support::Grid plain = test_support::table_grid(workbook::read_sheet(path, options));

    test_support::ProgressWatch watch;
    options.progress = &watch;
    EXPECT_EQ(test_support::table_grid(workbook::read_sheet(path, options)), plain);
    test_support::expect_climbs_to(watch.steps(), total, 2);
    EXPECT_EQ(watch.done(), total);
}

const std::vector<xls_test::Sheet> two_xls_sheets = {
    {u"一", 0, 0x0010, sheet_records(9000, 0.5)},
    {u"二", 0, 0x0010, sheet_records(7000, 1.5)},
};

void write_xls(const fs::path& path) {
    const xls_test::Bytes bytes = xls_test::xls_file(8, xls_test::xf(0), two_xls_sheets);
    test_support::write_bytes(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

INSTANTIATE_TEST_SUITE_P(
    read_progress, ReadProgressOfAWorkbook,
    testing::Values(
        // Several of the inflater's buffers; read in one piece (the part is below the size for slices).
        ProgressCase{
            "xlsx",
            [](const fs::path& path) {
                const std::string xml = worksheet_xml(20000);
                test_support::XlsxBuilder().part("xl/worksheets/sheet1.xml", xml).cell_formats({0, 14}).write(path);
                return static_cast<std::uint64_t>(xml.size());
            },
            {}},
        // The first sheet's substream ends where the second one's begins.
        ProgressCase{"xls_first_of_two",
                     [](const fs::path& path) {
                         write_xls(path);
                         return substream_size(two_xls_sheets[0].records);
                     },
                     {}},
        ProgressCase{"xls_last",
                     [](const fs::path& path) {
                         write_xls(path);
                         return substream_size(two_xls_sheets[1].records);
                     },
                     {2, std::nullopt}}),
    [](const testing::TestParamInfo<ProgressCase>& info) { return info.param.name; });

}  // namespace

// Choosing a worksheet by position or name, and listing the worksheets, in both formats.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion/temp_folder.hpp"
#include "support/sheets_workbook.hpp"
#include "workbook/error.hpp"
#include "workbook/read.hpp"
#include "xls/biff_writer.hpp"

namespace {

using test_support::SheetSpec;
using testing::ElementsAre;
using testing::HasSubstr;

// Substream type values passed to the BIFF writer for a worksheet and for a chart.
constexpr std::uint16_t worksheet_substream = 0x0010;
constexpr std::uint16_t chart_substream = 0x0020;

// A chart between two worksheets; the worksheets hold their names in A1.
const std::vector<SheetSpec> sheets = {{"数据", false}, {"Chart1", true}, {"Sheet:2", false}};

// Writes the three sheets as book.xlsx through sheets_xlsx, or as book.xls. For the .xls form each
// UTF-8 name is turned into UTF-16 by hand, and charts get type 2 and the chart substream. Every
// sheet holds its own name as a label in A1.
std::filesystem::path write_workbook(const test_support::TempFolder& folder, bool xls) {
    const auto path = folder.path() / (xls ? "book.xls" : "book.xlsx");
    if (!xls) {
        test_support::sheets_xlsx(sheets).write(path);
        return path;
    }
    std::vector<xls_test::Sheet> biff;
    for (const SheetSpec& sheet : sheets) {
        const std::u8string name(sheet.name.begin(), sheet.name.end());
        std::u16string wide;
        // Decodes one UTF-8 sequence of one to three bytes. A lead below 0x80 is one byte, below
        // 0xE0 two, otherwise three, and each continuation byte adds six bits. For example, C3 A9
        // gives (0x03 << 6) | 0x29 = 0xE9.
        for (std::size_t i = 0; i < name.size();) {  // the names are in the Basic Multilingual Plane
            const auto lead = static_cast<unsigned char>(name[i]);
            const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
            char32_t code = length == 1 ? lead : length == 2 ? (lead & 0x1FU) : (lead & 0x0FU);
            for (std::size_t k = 1; k < length; ++k) {
                code = (code << 6U) | (static_cast<unsigned char>(name[i + k]) & 0x3FU);
            }
            wide.push_back(static_cast<char16_t>(code));
            i += length;
        }
        biff.push_back({wide, static_cast<std::uint8_t>(sheet.chart ? 2 : 0),
                        sheet.chart ? chart_substream : worksheet_substream, xls_test::label8(0, 0, wide)});
    }
    const xls_test::Bytes bytes = xls_test::xls_file(8, xls_test::xf(0), biff);
    test_support::write_bytes(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return path;
}

// Returns the text of the first cell stored in row 0, or an empty string when row 0 has no cells.
// The cell's column is not checked.
std::string a1_of(const workbook::Table& table) {
    std::string a1;
    table.for_each_row([&](std::uint32_t row, std::span<const workbook::CellRef> cells) {
        if (row == 0 && !cells.empty()) {
            a1 = std::string(cells[0].text);
        }
    });
    return a1;
}

// Reads the sheet that choice picks and returns its first cell.
std::string a1_of(const std::filesystem::path& path, const workbook::SheetChoice& choice) {
    workbook::ReadOptions options;
    options.sheet = choice;
    return a1_of(workbook::read_sheet(path, options));
}

class SheetChoice : public testing::TestWithParam<bool> {
protected:
    test_support::TempFolder folder;
};

// The chart is left out, and the worksheets come in workbook order.
TEST_P(SheetChoice, ListsTheWorksheetsInTabOrderWithoutCharts) {
    EXPECT_THAT(workbook::sheet_names(write_workbook(folder, GetParam())), ElementsAre("数据", "Sheet:2"));
}

// Positions count worksheets only, so 2 skips the chart and reaches Sheet:2. A name, when given,
// wins over the position.
TEST_P(SheetChoice, PicksByPositionAmongWorksheetsOrByExactName) {
    const auto path = write_workbook(folder, GetParam());
    EXPECT_EQ(a1_of(path, {}), "数据");
    EXPECT_EQ(a1_of(path, {1, std::nullopt}), "数据");
    EXPECT_EQ(a1_of(path, {2, std::nullopt}), "Sheet:2");
    EXPECT_EQ(a1_of(path, {1, "Sheet:2"}), "Sheet:2");
    EXPECT_EQ(a1_of(path, {1, "数据"}), "数据");
}

// Position 3 is past the two worksheets, a chart's name does not count, and names match
// case-sensitively, so sheet:2 fails. Each error must list the worksheets in quotes and name the
// path.
TEST_P(SheetChoice, ASheetThatIsNotThereListsThoseThatAre) {
    const auto path = write_workbook(folder, GetParam());
    for (const workbook::SheetChoice& choice :
         {workbook::SheetChoice{3, std::nullopt}, workbook::SheetChoice{1, "Chart1"},
          workbook::SheetChoice{1, "sheet:2"}}) {
        try {
            a1_of(path, choice);
            ADD_FAILURE() << "no error for " << choice.name.value_or(std::to_string(choice.position));
        } catch (const workbook::Error& error) {
            EXPECT_EQ(error.kind(), workbook::ErrorKind::no_such_sheet);
            EXPECT_THAT(error.message(), HasSubstr("“数据”、“Sheet:2”"));
            EXPECT_THAT(error.message(), HasSubstr(path.string()));
        }
    }
}

// A read without a choice gives the same sheet as position 1.
TEST_P(SheetChoice, WithoutAChoiceTheFirstWorksheetIsRead) {
    EXPECT_EQ(a1_of(workbook::read_sheet(write_workbook(folder, GetParam()))), "数据");
}

// The chosen worksheet's part is missing: the message speaks of that worksheet, whichever it is.
TEST(SheetChoiceXlsx, AMissingPartIsNotCalledTheFirstWorksheets) {
    const test_support::TempFolder folder;
    const auto path = folder.path() / "book.xlsx";
    // With sheet3.xml removed, choosing position 2 must report Sheet:2 by name as the worksheet
    // whose part is missing.
    test_support::sheets_xlsx(sheets).remove("xl/worksheets/sheet3.xml").write(path);
    try {
        a1_of(path, {2, std::nullopt});
        ADD_FAILURE() << "no error";
    } catch (const workbook::Error& error) {
        EXPECT_EQ(error.kind(), workbook::ErrorKind::damaged);
        EXPECT_THAT(error.message(), HasSubstr("找不到工作表“Sheet:2”的部件"));
    }
}

// Runs every SheetChoice test once per format, named Xlsx and Xls.
INSTANTIATE_TEST_SUITE_P(Formats, SheetChoice, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Xls" : "Xlsx"; });

}  // namespace

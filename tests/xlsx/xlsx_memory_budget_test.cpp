// The memory budget while a workbook is read: whatever way the reading ends,
// successful or failed, in one piece, in slices or read again by the XML
// parser, every charge is given back; and a part that the scanner leaves is not
// charged twice, so that it fits whenever each reading alone fits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "workbook/memory_budget.hpp"
#include "workbook/xlsx/sheet/shared_strings.hpp"
#include "workbook/xlsx/xlsx_reader.hpp"
#include "xlsx/scanner_cases.hpp"

namespace {

using namespace xlsx_test;

// fails says whether reading these rows must end in an error; either way the budget must be back
// at zero.
struct BudgetCase {
    std::string name;
    std::string rows_xml;
    bool fails;
};

std::ostream& operator<<(std::ostream& out, const BudgetCase& c) {
    return out << c.name;
}

class XlsxMemoryBudget : public testing::TestWithParam<BudgetCase> {};

TEST_P(XlsxMemoryBudget, IsGivenBackAfterTheWholeReading) {
    const BudgetCase& c = GetParam();
    const std::string zip =
        XlsxBuilder().shared_strings(shared_items).cell_formats({0, 14, 22}).sheet_data(c.rows_xml).bytes();
    workbook::MemoryBudget budget(64U << 20U);
    std::optional<ErrorKind> error;
    try {
        const workbook::Table table = workbook::read_with(
            workbook::xlsx::reader, workbook::Source::memory(std::as_bytes(std::span(zip))), {budget});
        // The finished table holds no charge on this budget: everything charged while reading has
        // already been given back.
        EXPECT_EQ(budget.used(), 0U) << "with the table read";
    } catch (const workbook::Error& e) {
        error = e.kind();
    }
    // On a mismatch the message names the error kind, or says the reading succeeded.
    EXPECT_EQ(error.has_value(), c.fails) << (error ? workbook::kind_name(*error) : "read");
    EXPECT_EQ(budget.used(), 0U);
}

TEST_P(XlsxMemoryBudget, IsAllGivenBackAfterReadingTheWorksheetAnyWay) {
    const BudgetCase& c = GetParam();
    Package package(rows(c.rows_xml));
    for (const auto parser : {SheetParser::scanner_first, SheetParser::xml_parser}) {
        // Each parser meets the whole part at once and in slices of 1 and 300 bytes, each time
        // with a fresh budget.
        for (const auto& slicing : {workbook::xlsx::SliceOptions{}, tiny_slices(1), tiny_slices(300)}) {
            workbook::MemoryBudget budget(64U << 20U);
            {
                workbook::TableBuilder table(budget);
                bool failed = false;
                try {
                    workbook::xlsx::read_worksheet(package.archive(), package.sheet_entry(), "xl/worksheets/sheet1.xml",
                                                   package.context(), table, budget,
                                                   {parser == SheetParser::scanner_first, slicing});
                    const workbook::Table read = std::move(table).finish();
                } catch (const workbook::Error&) {
                    failed = true;
                }
                EXPECT_EQ(failed, c.fails);
            }
            EXPECT_EQ(budget.used(), 0U) << "slices of " << slicing.slice_size;
        }
    }
}

TEST(xlsx_memory_budget, IsAllGivenBackAfterReadingSharedStringsAnyWay) {
    const std::string part = sst(shared_items + "<si><t>" + std::string(5000, 'x') + "</t></si>");
    const std::string zip = XlsxBuilder::bare().part("xl/sharedStrings.xml", part).bytes();
    const auto archive = workbook::xlsx::ZipArchive::open_memory(std::as_bytes(std::span(zip)));
    for (const bool scanner_first : {true, false}) {
        for (const auto& slicing : {workbook::xlsx::SliceOptions{}, tiny_slices(1), tiny_slices(300)}) {
            workbook::MemoryBudget budget(64U << 20U);
            {
                const auto strings =
                    workbook::xlsx::SharedStrings::read(archive, *archive.find("xl/sharedStrings.xml"),
                                                        "xl/sharedStrings.xml", budget, {scanner_first, slicing});
                // The test counts on shared_items holding two items, so the added 5000-character
                // item makes three.
                EXPECT_EQ(strings.size(), 3U);
                EXPECT_GT(budget.used(), 5000U) << "what the strings hold is charged while they live";
            }
            EXPECT_EQ(budget.used(), 0U);
        }
    }
}

// Sixty rows, each with a shared string index alternating between 0 and 1 and an inline string of
// 40 characters per row number, so row 60 carries 2400 characters.
const std::string many_rows = [] {
    std::string xml;
    for (int row = 1; row <= 60; ++row) {
        const std::string r = std::to_string(row);
        xml += "<row r=\"" + r + "\"><c r=\"A" + r + "\" t=\"s\"><v>" + std::to_string(row % 2) + "</v></c><c r=\"B" +
               r + "\" t=\"inlineStr\"><is><t>" + std::string(static_cast<std::size_t>(row) * 40, 'y') +
               "</t></is></c></row>";
    }
    return xml;
}();

// The comment, the unknown cell type x and the crossed v and c tags each change only the last row.
INSTANTIATE_TEST_SUITE_P(
    xlsx_memory_budget, XlsxMemoryBudget,
    testing::Values(BudgetCase{"scanned", many_rows, false},
                    BudgetCase{"left_to_the_xml_parser", many_rows + "<row r=\"61\"><!-- x --></row>", false},
                    BudgetCase{"damaged_cell_at_the_end", many_rows + R"(<row r="61"><c t="x"><v>1</v></c></row>)",
                               true},
                    BudgetCase{"malformed_at_the_end", many_rows + R"(<row r="61"><c><v>1</c></v></row>)", true}));

// The least budget, to 4 KiB, with which `package` is read without passing it.
std::size_t least_budget(Package& package, SheetParser parser) {
    // Bisection between a budget that fits, starting at 64 MiB, and one that is exceeded, starting
    // at 0; only a too_large error counts as exceeding, so any other outcome narrows from above.
    // The loop stops once the gap is 4096 bytes or less and returns the side that fits.
    std::size_t fits = 64U << 20U;
    std::size_t passes = 0;
    while (fits - passes > 4096) {
        const std::size_t middle = passes + (fits - passes) / 2;
        if (package.read(parser, nullptr, {}, middle).error == ErrorKind::too_large) {
            passes = middle;
        } else {
            fits = middle;
        }
    }
    return fits;
}

// The scanner reads a large cell and then leaves the part: the XML parser's
// reading again must not pay for the scanner's buffers a second time.
TEST(xlsx_memory_budget, PartLeftToTheXmlParserFitsWhereEachReadingFits) {
    // The cell's text is 2 MiB, so the scanner's buffers for it weigh in the budget; the second
    // row stays open so each package can close it its own way.
    const std::string big_cell = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" +
                                 std::string(std::size_t{2} << 20U, 'x') +
                                 "</t></is></c></row><row r=\"2\"><c r=\"A2\"><v>1</v></c>";
    Package scanned(rows(big_cell + "</row>"));
    // Only the comment sets this part apart; it makes the scanner leave the part to the XML
    // parser, as the check on used confirms.
    Package left(rows(big_cell + "<!-- left to the XML parser --></row>"));
    const std::size_t scanner_needs = least_budget(scanned, SheetParser::scanner_first);
    const std::size_t parser_needs = least_budget(left, SheetParser::xml_parser);
    std::optional<SheetParser> used;
    // A budget of the larger of the two separate needs must suffice when the scanner starts and
    // the XML parser then reads the part again.
    const Outcome outcome = left.read(SheetParser::scanner_first, &used, {}, std::max(scanner_needs, parser_needs));
    EXPECT_FALSE(outcome.error) << outcome;
    EXPECT_EQ(used, SheetParser::xml_parser);
}

}  // namespace

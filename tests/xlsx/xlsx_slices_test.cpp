// Large parts read in slices on several threads give what reading them in one
// piece gives: the same table or strings, or the same kind of failure.
#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "csv/field_rule.hpp"
#include "workbook/cell_text.hpp"
#include "workbook/memory_budget.hpp"
#include "workbook/sheet_stream.hpp"
#include "workbook/xlsx/slices/streamed_slices.hpp"
#include "xlsx/scanner_cases.hpp"

namespace {

using namespace xlsx_test;

TEST(xlsx_slices, LargeSheetIsReadInSlicesOnSeveralThreads) {
    // 400 numbered rows give a part large enough to be cut with the default size test.
    Package package(rows(numbered_rows(1, 400)));
    const Outcome reference = package.read(SheetParser::xml_parser);
    ASSERT_FALSE(reference.error);
    ASSERT_EQ(reference.grid->size(), 400U);
    // Slice sizes of 1, 500 and 20000 bytes all have to give the reference table through sliced
    // reading.
    for (const std::size_t size : {1, 500, 20000}) {
        std::optional<SheetParser> used;
        EXPECT_EQ(package.read(SheetParser::scanner_first, &used, tiny_slices(size)), reference) << size;
        // Each of these reads has to be done in slices, not merely with the same result.
        EXPECT_EQ(used, SheetParser::scanner_slices) << size;
    }
    // One thread, or a part below the size for slices: read in one piece.
    for (const auto& slicing : {workbook::xlsx::SliceOptions{.threads = 1, .slice_size = 500, .min_part_size = 0},
                                workbook::xlsx::SliceOptions{.threads = 3, .slice_size = 500}}) {
        // With threads = 1 and min_part_size = 0, a single thread alone keeps the part whole. With
        // three threads and the default minimum, the part falls below the minimum size.
        std::optional<SheetParser> used;
        EXPECT_EQ(package.read(SheetParser::scanner_first, &used, slicing), reference);
        // Both settings read the part with the scanner in one piece.
        EXPECT_EQ(used, SheetParser::scanner_first);
    }
}

struct SliceFallbackCase {
    std::string name;
    std::string xml;
    // For a comment holding a row tag this is the XML parser, because the scanner leaves the part;
    // for the other cases it is the scanner in one piece.
    SheetParser reader;  // what reads the part once the slices do not fit together
};

// Printing only the name keeps the gtest parameter output short instead of dumping the whole
// document.
std::ostream& operator<<(std::ostream& out, const SliceFallbackCase& c) {
    return out << c.name;
}

class XlsxSliceFallback : public testing::TestWithParam<SliceFallbackCase> {};

// Parts whose slices cannot be read apart are read in one piece, with the same result.
TEST_P(XlsxSliceFallback, ReadsThePartInOnePieceWithTheSameResult) {
    // The reference must succeed, since each case is well-formed and only the slicing is expected
    // to fail.
    const SliceFallbackCase& c = GetParam();
    Package package(c.xml);
    const Outcome reference = package.read(SheetParser::xml_parser);
    ASSERT_FALSE(reference.error) << reference;
    std::optional<SheetParser> used;
    // Slices of 200 bytes cut each of these parts several times, so each case's trouble lands
    // across a cut.
    EXPECT_EQ(package.read(SheetParser::scanner_first, &used, tiny_slices(200)), reference);
    EXPECT_EQ(used, c.reader);
}

// A row number repeated after a cut, an empty cell overwriting an earlier row, rows without r, a
// row tag inside a comment, and row tags after sheetData inside extLst.
INSTANTIATE_TEST_SUITE_P(
    xlsx_slices, XlsxSliceFallback,
    testing::Values(SliceFallbackCase{"row_repeated_after_a_cut",
                                      rows(numbered_rows(1, 40) + R"(<row r="3"><c r="A3"><v>-1</v></c></row>)"),
                                      SheetParser::scanner_first},
                    SliceFallbackCase{
                        "empty_cell_clears_one_before_a_cut",
                        rows(numbered_rows(1, 40) + R"(<row r="2"><c r="D2" t="inlineStr"><is><t></t></is></c></row>)"),
                        SheetParser::scanner_first},
                    SliceFallbackCase{"rows_without_numbers", rows([] {
                                          // Rows without r leave a slice unable to know which row
                                          // it starts at, so the slices cannot be joined.
                                          std::string xml;
                                          for (int row = 0; row < 40; ++row) {
                                              xml += "<row><c><v>" + std::to_string(row) +
                                                     "</v></c><c t=\"s\"><v>1</v></c></row>";
                                          }
                                          return xml;
                                      }()),
                                      SheetParser::scanner_first},
                    SliceFallbackCase{"row_tag_in_a_comment",
                                      rows(numbered_rows(1, 20) + "<!-- <row r=\"99\"> -->" + numbered_rows(21, 40)),
                                      SheetParser::xml_parser},
                    SliceFallbackCase{"row_tags_after_the_cells",
                                      sheet("<sheetData>" + numbered_rows(1, 20) + "</sheetData><extLst>" +
                                            std::string(1000, ' ') + "<row r=\"1\"/>" + std::string(1000, ' ') +
                                            "<row r=\"2\"/>" + std::string(1000, ' ') + "</extLst>"),
                                      SheetParser::scanner_first}));

// Takes any rows; can be made to fail its writes.
class AcceptingStream final : public workbook::SheetStream {
public:
    // `writes` sets what every write returns: true accepts each row, false refuses the first
    // write.
    explicit AcceptingStream(bool writes) : writes_(writes) {}
    void begin(std::uint32_t) override {}
    // Gives the same non-empty text for any rows, so records never stop the streaming by
    // themselves.
    std::optional<std::string> records(const workbook::TableBuilder&, std::uint32_t) const override {
        return "records";
    }
    // The text is taken by value and dropped; only the returned flag matters to the streaming.
    bool write(std::uint32_t, std::string) override { return writes_; }
    void close() override {}
    void reset() noexcept override {}

private:
    bool writes_;
};

// Why streaming gave a part up decides whether the same slices are tried into a table:
// not when the slices themselves could not be read.
TEST(xlsx_slices, StreamedSlicesSayWhetherTheSlicesOrTheStreamGaveUp) {
    using workbook::xlsx::StreamedSlices;
    // Streams one package in 200-byte slices into AcceptingStream and returns the reason given,
    // rather than a table.
    const auto outcome = [](const std::string& xml, bool writes) {
        Package package(xml);
        workbook::MemoryBudget budget(64U << 20U);
        workbook::TableBuilder table(budget);
        AcceptingStream stream(writes);
        return workbook::xlsx::stream_worksheet_in_slices(package.archive(), package.sheet_entry(), package.context(),
                                                          table, budget, tiny_slices(200), stream);
    };
    // Rows of one width, so that only what each case adds can give streaming up.
    const auto even_rows = [](int first, int last) {
        // Every row has cells in A and C, so each row is as wide as the first.
        std::string xml;
        for (int row = first; row <= last; ++row) {
            const std::string r = std::to_string(row);
            xml += "<row r=\"" + r + "\"><c r=\"A" + r + "\"><v>" + r + "</v></c><c r=\"C" + r +
                   "\" t=\"s\"><v>1</v></c></row>";
        }
        return xml;
    };
    // Rows that are all alike and a stream that takes them are streamed through.
    EXPECT_EQ(outcome(rows(even_rows(1, 40)), true), StreamedSlices::streamed);
    // The same rows with writes refused are blamed on the stream, not the slices, so a table can
    // still be tried from them.
    EXPECT_EQ(outcome(rows(even_rows(1, 40)), false), StreamedSlices::refused_by_stream);
    // Row 41 reaches column Z, wider than the rows before, and the stream refuses it.
    EXPECT_EQ(outcome(rows(even_rows(1, 40) + R"(<row r="41"><c r="Z41"><v>1</v></c></row>)"), true),
              StreamedSlices::refused_by_stream)
        << "a wider row later";
    // Row 3 appears again after a cut, so the slices themselves give up and no table is tried from
    // them.
    EXPECT_EQ(outcome(rows(even_rows(1, 40) + R"(<row r="3"><c r="A3"><v>-1</v></c></row>)"), true),
              StreamedSlices::left_by_slices)
        << "a row reaching back across a cut";
    // The comment holding a row tag is left by the scanner, which is reported as the slices giving
    // up.
    EXPECT_EQ(outcome(rows(even_rows(1, 20) + "<!-- <row r=\"99\"> -->" + even_rows(21, 40)), true),
              StreamedSlices::left_by_slices)
        << "a comment the scanner leaves";
}

TEST(xlsx_slices, PassingTheBudgetIsTooLargeInSlicesToo) {
    // 2000 numbered rows against a 64U << 10U budget, or 65,536 bytes.
    Package package(rows(numbered_rows(1, 2000)));
    constexpr std::size_t budget = 64U << 10U;
    EXPECT_EQ(package.read(SheetParser::xml_parser, nullptr, {}, budget).error, ErrorKind::too_large);
    // Sliced reading on several threads must charge the same budget and fail with the same kind as
    // the XML parser.
    EXPECT_EQ(package.read(SheetParser::scanner_first, nullptr, tiny_slices(500), budget).error, ErrorKind::too_large);
}

// Many items, in slices of a few each, give the strings that reading in one piece gives.
TEST(xlsx_slices, LargeSharedStringTableIsReadInSlices) {
    // 500 items. Every seventh (i % 7 == 0, 72 items from 0 to 497) is two runs with non-ASCII
    // text and an escaped ampersand; the rest have a comma and quotes, so they are not plain.
    std::string items;
    for (int i = 0; i < 500; ++i) {
        items += i % 7 == 0 ? "<si><r><t>富" + std::to_string(i) + "</t></r><r><t>&amp;x</t></r></si>"
                            : "<si><t>s" + std::to_string(i) + ", \"q\"</t></si>";
    }
    const std::string part = sst(items);
    // The one-piece reading of the same part is the reference for texts and count.
    const StringsOutcome reference = read_strings(part, false);
    ASSERT_FALSE(reference.error);
    ASSERT_EQ(reference.strings->size(), 500U);

    const std::string zip = XlsxBuilder::bare().part("xl/sharedStrings.xml", part).bytes();
    // The archive holds only the shared strings part, built from the bare package.
    const auto archive = workbook::xlsx::ZipArchive::open_memory(std::as_bytes(std::span(zip)));
    for (const std::size_t size : {1, 300, 5000}) {
        workbook::MemoryBudget budget(64U << 20U);
        // Slices of 1, 300 and 5000 bytes all have to give the same 500 strings.
        const auto strings = workbook::xlsx::SharedStrings::read_in_slices(
            archive, *archive.find("xl/sharedStrings.xml"), budget, tiny_slices(size));
        ASSERT_TRUE(strings) << size;
        std::vector<std::string> texts;
        for (std::size_t i = 0; i < strings->size(); ++i) {
            texts.emplace_back(*strings->at(i));
            // Each string's plain flag has to match what the CSV rule computes from its text.
            EXPECT_EQ(strings->plain(i), csv::is_plain(texts.back())) << i;
        }
        EXPECT_EQ(texts, reference.strings) << size;
        // 500 strings at more than 4 bytes each: the budget must still be charged for them after
        // the read returns.
        EXPECT_GT(budget.used(), 500U * 4) << "what the strings hold stays charged";
    }
}

TEST(xlsx_slices, SharedStringTableThatCannotBeCutIsReadInOnePiece) {
    std::string items;
    for (int i = 0; i < 60; ++i) {
        // After item 30 a comment holding "<si>" misleads a cut that looks for item starts, so the
        // slices cannot be trusted.
        items += "<si><t>" + std::to_string(i) + "</t></si>" + (i == 30 ? "<!-- <si> -->" : "");
    }
    const std::string part = sst(items);
    const std::string zip = XlsxBuilder::bare().part("xl/sharedStrings.xml", part).bytes();
    const auto archive = workbook::xlsx::ZipArchive::open_memory(std::as_bytes(std::span(zip)));
    workbook::MemoryBudget budget(64U << 20U);
    // Sliced reading declines this part and returns nothing instead of strings.
    EXPECT_FALSE(workbook::xlsx::SharedStrings::read_in_slices(archive, *archive.find("xl/sharedStrings.xml"), budget,
                                                               tiny_slices(100)));
    // A declined sliced reading gives back every byte it charged.
    EXPECT_EQ(budget.used(), 0U) << "nothing kept, nothing charged";
    // Asked to use slices, the full strings reading falls back to one piece and gives what the
    // one-piece reading gives.
    EXPECT_EQ(read_strings(part, true, tiny_slices(100)), read_strings(part, false));
}

}  // namespace

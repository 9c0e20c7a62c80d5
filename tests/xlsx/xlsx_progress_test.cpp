// The progress of every way of reading a worksheet part: in one piece, in
// slices on several threads, by the XML parser, and read again after a way
// that gave up. Each climbs to the part's size and never goes back.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/progress_watch.hpp"
#include "xlsx/scanner_cases.hpp"

namespace {

using namespace xlsx_test;

struct ProgressCase {
    std::string name;
    std::string xml;
    SheetParser asked;
    workbook::xlsx::SliceOptions slicing;
    SheetParser reader;  // what read the part in the end
};

std::ostream& operator<<(std::ostream& out, const ProgressCase& c) {
    return out << c.name;
}

class XlsxProgress : public testing::TestWithParam<ProgressCase> {};

TEST_P(XlsxProgress, ClimbsToThePartsSizeWhateverReadsIt) {
    const ProgressCase& c = GetParam();
    Package package(c.xml);
    const Outcome reference = package.read(SheetParser::xml_parser);
    ASSERT_FALSE(reference.error) << reference;

    test_support::ProgressWatch watch;
    watch.begin(c.xml.size());
    std::optional<SheetParser> used;
    EXPECT_EQ(package.read(c.asked, &used, c.slicing, 64U << 20U, &watch), reference);
    EXPECT_EQ(used, c.reader);
    test_support::expect_climbs_to(watch.steps(), c.xml.size(), 2);
}

// Large enough for several of the inflater's buffers and many slices.
constexpr int many_rows = 12000;
const workbook::xlsx::SliceOptions one_piece{.threads = 1, .min_part_size = 0};
const workbook::xlsx::SliceOptions slices = tiny_slices(20000);

INSTANTIATE_TEST_SUITE_P(
    xlsx_progress, XlsxProgress,
    testing::Values(ProgressCase{"scanner_in_one_piece", rows(numbered_rows(1, many_rows)), SheetParser::scanner_first,
                                 one_piece, SheetParser::scanner_first},
                    ProgressCase{"scanner_in_slices", rows(numbered_rows(1, many_rows)), SheetParser::scanner_first,
                                 slices, SheetParser::scanner_slices},
                    ProgressCase{"xml_parser", rows(numbered_rows(1, many_rows)), SheetParser::xml_parser, slices,
                                 SheetParser::xml_parser},
                    // The last slice reaches back to a row of the first: read again in one piece.
                    ProgressCase{"slices_then_one_piece",
                                 rows(numbered_rows(1, many_rows) + R"(<row r="3"><c r="A3"><v>-1</v></c></row>)"),
                                 SheetParser::scanner_first, slices, SheetParser::scanner_first},
                    // A comment late in the part, which the scanner leaves to the XML parser.
                    ProgressCase{"scanner_then_xml_parser",
                                 rows(numbered_rows(1, many_rows) + "<!-- late -->" +
                                      numbered_rows(many_rows + 1, many_rows + 10)),
                                 SheetParser::scanner_first, one_piece, SheetParser::xml_parser}),
    [](const testing::TestParamInfo<ProgressCase>& info) { return info.param.name; });

}  // namespace

// The fast worksheet scanner against the XML parser, which is the reference:
// every document is read both ways and must give the same table or the same
// kind of failure. Documents as spreadsheet programs write them must be read by
// the scanner itself; unusual ones it must leave to the parser; and it must
// never accept what the parser refuses, whatever the size of the reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "workbook/format_reader.hpp"
#include "workbook/memory_budget.hpp"
#include "workbook/read_paths.hpp"
#include "workbook/xlsx/bytes/read_ahead.hpp"
#include "workbook/xlsx/sheet/sheet_scanner.hpp"
#include "workbook/xlsx/xlsx_reader.hpp"
#include "workbook/xml/read_again.hpp"
#include "xlsx/scanner_cases.hpp"

namespace {

using namespace xlsx_test;

// The scanner alone on `xml`, handed over `chunk` bytes at a time, directly or
// through a read-ahead with buffers of that size whose bytes it scans in place:
// the table, or nothing when it left the part.
std::optional<Grid> scan_in_chunks(const Package& package, const std::string& xml, std::size_t chunk,
                                   bool read_ahead = false) {
    // A budget of 64U << 20U, or 67,108,864 bytes, leaves room for every document in this file, so
    // a refusal here never comes from the budget.
    workbook::MemoryBudget budget(64U << 20U);
    workbook::TableBuilder table(budget);
    // The cells go into `table` through the package's context, which holds the shared strings and
    // styles that the cell values are resolved against.
    workbook::xlsx::SheetCells cells(package.context(), table, budget);
    const workbook::xlsx::ReadPart read = chunked_reader(xml, chunk);
    bool scanned = false;
    if (read_ahead) {
        // In this branch the scanner reads from the read-ahead's buffers rather than from `read`
        // itself, so a token cut across two buffers must be joined in place.
        workbook::xlsx::ReadAhead ahead(read, chunk, 3);
        scanned = workbook::xlsx::scan_worksheet(ahead, cells, budget);
    } else {
        scanned = workbook::xlsx::scan_worksheet(read, cells, budget);
    }
    // A false return means the scanner gave the part up. Whatever it may already have put into
    // `table` is dropped, and the caller sees only an empty optional.
    if (!scanned) {
        return std::nullopt;
    }
    // finish() is called on an rvalue, so the builder is used up here; `table` must not be touched
    // after this line.
    return test_support::table_grid(std::move(table).finish());
}

// Each DocumentCase gives a name, the document and whether the scanner must read it, leave it to
// the XML parser or see it refused.
class XlsxScanner : public testing::TestWithParam<DocumentCase> {};

TEST_P(XlsxScanner, AgreesWithTheXmlParser) {
    const DocumentCase& c = GetParam();
    Package package(c.xml);
    // The XML parser's result is the yardstick. It is read once, outside the loop, because it does
    // not depend on the search level.
    const Outcome reference = package.read(SheetParser::xml_parser);
    // UseSimd holds the chosen level for the rest of the loop body, so every read below runs at
    // that level.
    for (const Simd level : simd_levels()) {
        const UseSimd use(level);
        SCOPED_TRACE(simd_name(level));
        std::optional<SheetParser> used;
        // `used` comes back naming the reading that produced the result, which lets the
        // expectations below tell a scan apart from a hand-over.
        const Outcome fast = package.read(SheetParser::scanner_first, &used);
        // Outcome equality covers both the grid and the error kind. A refused case therefore
        // passes only if the fast read fails the same way, not just fails.
        EXPECT_EQ(fast, reference);
        switch (c.expect) {
        case Expect::scanned:
            EXPECT_FALSE(reference.error) << reference;
            // A scanned case must come out of the scanner itself. Falling back to the parser with
            // the same table would still fail here.
            EXPECT_EQ(used, SheetParser::scanner_first);
            break;
        case Expect::left:
            EXPECT_FALSE(reference.error) << reference;
            // A case meant to be left must reach the XML parser, even though the table agrees
            // either way.
            EXPECT_EQ(used, SheetParser::xml_parser);
            break;
        // Only the reference is checked here. The equality above already makes the fast read fail
        // with the same kind.
        case Expect::refused: EXPECT_EQ(reference.error, ErrorKind::damaged) << reference; break;
        }
    }
}

// Every token boundary falls on a read boundary for some chunk size.
TEST_P(XlsxScanner, GivesTheSameResultForAnySizeOfRead) {
    const DocumentCase& c = GetParam();
    Package package(c.xml);
    const Outcome reference = package.read(SheetParser::xml_parser);
    for (const Simd level : simd_levels()) {
        const UseSimd use(level);
        for (const bool read_ahead : {false, true}) {
            // A chunk of 1 cuts between every pair of bytes, and the small odd sizes cut tokens at
            // shifting offsets. 1 << 20 is 1,048,576 bytes, more than any document here, so the
            // whole part arrives in one read.
            for (const std::size_t chunk : {1, 2, 3, 5, 7, 64, 1 << 20}) {
                const std::optional<Grid> scanned = scan_in_chunks(package, c.xml, chunk, read_ahead);
                // "lent" marks the read-ahead path, where the scanner reads the buffers in place;
                // "copied" marks direct reads.
                const std::string where = std::string(simd_name(level)) + ", chunk " + std::to_string(chunk) +
                                          (read_ahead ? " lent" : " copied");
                // The scanner on its own must read a scanned case at every chunk size and give
                // back exactly the reference grid.
                if (c.expect == Expect::scanned) {
                    ASSERT_TRUE(scanned) << where;
                    EXPECT_EQ(*scanned, reference.grid) << where;
                } else {
                    // For left and refused cases the scanner alone must give nothing. A part it
                    // leaves, or that the parser refuses, never yields a table from the scanner,
                    // whatever the read size.
                    EXPECT_FALSE(scanned) << where;
                }
            }
        }
    }
}

// Cut at rows and read on several threads, a part gives what it gives in one
// piece: the same table, or the same kind of failure.
TEST_P(XlsxScanner, GivesTheSameResultInSlices) {
    const DocumentCase& c = GetParam();
    Package package(c.xml);
    const Outcome reference = package.read(SheetParser::xml_parser);
    for (const Simd level : simd_levels()) {
        const UseSimd use(level);
        for (const std::size_t size : {1, 40, 300}) {
            // Each slice size is passed as the slicing option. Size 1 cuts as often as possible,
            // and the failure kind must match the one-piece reference as well as the grid.
            EXPECT_EQ(package.read(SheetParser::scanner_first, nullptr, tiny_slices(size)), reference)
                << simd_name(level) << ", slices of " << size;
        }
    }
}

// Row 2 is missing, and the rows carry spans, heights and prefixed attributes. The cells cover
// shared strings, styled numbers, a boolean, a formula with its cached value, a styled empty cell,
// an error value and a two-run inline string.
const std::string excel_rows =
    R"(<row r="1" spans="1:6" x14ac:dyDescent="0.25"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c>)"
    R"(<c r="C1" s="1"><v>45000</v></c><c r="D1" s="2"><v>45000.5</v></c><c r="E1" t="b"><v>1</v></c>)"
    R"(<c r="F1"><v>0.30000000000000004</v></c></row>)"
    R"(<row r="3" spans="1:6" ht="20" customHeight="1" x14ac:dyDescent="0.25"><c r="A3"><f>1+1</f><v>2</v></c>)"
    R"(<c r="B3" t="str"><f>"x"</f><v>x_x000D_y</v></c><c r="C3" s="1"/><c r="D3" t="e"><v>#N/A</v></c>)"
    R"(<c r="E3" t="inlineStr"><is><r><t xml:space="preserve">a </t></r><r><rPr><b/></rPr><t>b</t></r></is></c>)"
    R"(<c r="F3"><v>-1234.5</v></c></row>)";

// Wraps the rows in the elements that come before and after sheetData in a worksheet, so the
// scanner has to step over a dimension, views, format, columns and page margins.
const std::string excel_sheet = sheet(
    R"(<dimension ref="A1:F3"/><sheetViews><sheetView tabSelected="1" workbookViewId="0"/></sheetViews>)"
    R"(<sheetFormatPr defaultRowHeight="15" x14ac:dyDescent="0.25"/><cols><col min="1" max="1" width="9"/></cols>)"
    "<sheetData>" +
    excel_rows +
    R"(</sheetData><pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" footer="0.3"/>)");

// Cases fall into four groups: documents the scanner must read itself, well-formed ones it must
// leave, malformed ones both must refuse, and damaged cells that both must refuse.
INSTANTIATE_TEST_SUITE_P(
    xlsx_scanner, XlsxScanner,
    testing::Values(
        // As spreadsheet programs write them.
        DocumentCase{"excel_like", excel_sheet, Expect::scanned},
        DocumentCase{"pretty_printed",
                     rows("\n  <row r=\"1\">\n    <c r=\"A1\">\n      <v>1</v>\n    </c>\n  </row>\n"),
                     Expect::scanned},
        DocumentCase{
            "references_in_text_and_attributes",
            rows(R"(<row r="&#49;"><c r="&#x41;1" t="str"><v>a&amp;b&lt;c&gt;&quot;&apos;&#x4E2D;&#22269;</v></c>)"
                 R"(<c r="B1" t="inlineStr"><is><t>&#x1F600;&#13;&#10;</t></is></c></row>)"),
            Expect::scanned},
        DocumentCase{"line_breaks_are_normalised",
                     rows("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a\r\nb\rc\nd</t></is></c>"
                          "<c r=\"B1\" s=\"\t1\r\n\"><v>45000</v></c></row>"),
                     Expect::scanned},
        DocumentCase{"spaces_and_quotes_in_tags",
                     rows("<row  r = '1' ><c\tr=\"A1\"\nt='s' ><v >1</v ></c ><c r=\"B1\" t=\"s\"/></row >"),
                     Expect::scanned},
        DocumentCase{"multibyte_text", rows(R"(<row><c t="inlineStr"><is><t>中文 😀 ü é</t></is></c></row>)"),
                     Expect::scanned},
        DocumentCase{"brackets_and_greater_than",
                     rows(R"(<row x="a>b"><c t="inlineStr"><is><t>a]]b ]> ]]</t></is></c></row>)"), Expect::scanned},
        DocumentCase{"rows_and_cells_without_reference",
                     rows(R"(<row><c><v>1</v></c><c><v>2</v></c></row><row><c r="C2"><v>3</v></c></row>)"),
                     Expect::scanned},
        DocumentCase{
            "strict_duration_cells",
            R"(<worksheet xmlns="http://purl.oclc.org/ooxml/spreadsheetml/main"><sheetData><row>)"
            R"(<c t="d" s="2"><v>PT0H11M0.000S</v></c><c t="d"><v>P1DT2H</v></c><c t="d" s="1"><v>PT12H</v></c>)"
            R"(</row></sheetData></worksheet>)",
            Expect::scanned},
        DocumentCase{"duration_of_years", rows(R"(<row><c t="d"><v>P1Y</v></c></row>)"), Expect::refused},
        DocumentCase{"empty_sheet_data", sheet("<sheetData/>"), Expect::scanned},
        DocumentCase{"no_sheet_data", sheet("<dimension ref=\"A1\"/>"), Expect::scanned},
        DocumentCase{"no_declaration",
                     std::string(excel_root) + "<sheetData><row><c><v>1</v></c></row></sheetData></worksheet>",
                     Expect::scanned},
        DocumentCase{"byte_order_mark_and_single_quotes",
                     "\xEF\xBB\xBF<?xml version='1.0' encoding='utf-8'?>\n" + std::string(excel_root) +
                         "<sheetData><row><c><v>1</v></c></row></sheetData></worksheet>",
                     Expect::scanned},
        DocumentCase{
            "declared_prefixes_before_the_cells",
            sheet(
                R"(<mc:AlternateContent><mc:Choice Requires="x14ac"><x14ac:a/></mc:Choice></mc:AlternateContent>)"
                R"(<sheetData><row r="1" x14ac:dyDescent="0.2"><c r="A1" x14ac:v="1"><v>7</v></c></row></sheetData>)"),
            Expect::scanned},
        DocumentCase{"what_follows_the_cells_is_not_read", rows(R"(<row><c><v>1</v></c></row>)") + "<!-- trailing -->",
                     Expect::scanned},
        DocumentCase{
            "strict_vocabulary",
            R"(<worksheet xmlns="http://purl.oclc.org/ooxml/spreadsheetml/main"><sheetData><row><c t="s"><v>1</v></c></row></sheetData></worksheet>)",
            Expect::scanned},

        // Well-formed, and left to the XML parser.
        DocumentCase{"comment_in_cells", rows(R"(<row><!-- note --><c><v>1</v></c></row>)"), Expect::left},
        DocumentCase{"processing_instruction", rows(R"(<row><?app hint?><c><v>1</v></c></row>)"), Expect::left},
        DocumentCase{"cdata_value", rows(R"(<row><c t="str"><v><![CDATA[<1>]]></v></c></row>)"), Expect::left},
        DocumentCase{"prefixed_spreadsheet_elements",
                     R"(<x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
                     R"(<x:sheetData><x:row><x:c><x:v>5</x:v></x:c></x:row></x:sheetData></x:worksheet>)",
                     Expect::left},
        DocumentCase{"namespace_declared_below_the_root", rows(R"(<row xmlns:e="urn:e" e:a="1"><c><v>1</v></c></row>)"),
                     Expect::left},
        DocumentCase{"default_namespace_redeclared",
                     rows(R"(<row><c xmlns="urn:other"><v>1</v></c><c><v>2</v></c></row>)"), Expect::left},
        DocumentCase{"other_encoding",
                     "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + std::string(excel_root) +
                         "<sheetData><row><c t=\"str\"><v>caf\xE9</v></c></row></sheetData></worksheet>",
                     Expect::left},
        DocumentCase{"markup_inside_a_value", rows(R"(<row><c><v>1<b/>2</v></c></row>)"), Expect::left},
        DocumentCase{"root_in_no_namespace", "<worksheet><sheetData><row><c><v>1</v></c></row></sheetData></worksheet>",
                     Expect::left},

        // Refused by both.
        DocumentCase{"mismatched_end_tag", rows(R"(<row><c><v>1</v></row></c>)"), Expect::refused},
        DocumentCase{"unquoted_attribute", rows(R"(<row r=1><c><v>1</v></c></row>)"), Expect::refused},
        DocumentCase{"attributes_run_together", rows(R"(<row><c r="A1"t="s"><v>1</v></c></row>)"), Expect::refused},
        DocumentCase{"duplicate_attribute", rows(R"(<row><c r="A1" r="B1"><v>1</v></c></row>)"), Expect::refused},
        DocumentCase{"unknown_entity", rows(R"(<row><c t="str"><v>&nbsp;</v></c></row>)"), Expect::refused},
        DocumentCase{"bare_ampersand", rows(R"(<row><c t="str"><v>a & b</v></c></row>)"), Expect::refused},
        DocumentCase{"reference_to_nul", rows(R"(<row><c t="str"><v>&#0;</v></c></row>)"), Expect::refused},
        DocumentCase{"reference_to_a_surrogate", rows(R"(<row><c t="str"><v>&#xD800;</v></c></row>)"), Expect::refused},
        DocumentCase{"reference_past_unicode", rows(R"(<row><c t="str"><v>&#x110000;</v></c></row>)"), Expect::refused},
        DocumentCase{"reference_in_attribute", rows(R"(<row><c r="&bogus;"><v>1</v></c></row>)"), Expect::refused},
        DocumentCase{"invalid_utf8", rows("<row><c t=\"str\"><v>\xC3\x28</v></c></row>"), Expect::refused},
        DocumentCase{"overlong_utf8", rows("<row><c t=\"str\"><v>\xC0\xAF</v></c></row>"), Expect::refused},
        DocumentCase{"encoded_surrogate", rows("<row><c t=\"str\"><v>\xED\xA0\x80</v></c></row>"), Expect::refused},
        DocumentCase{"noncharacter_fffe", rows("<row><c t=\"str\"><v>\xEF\xBF\xBE</v></c></row>"), Expect::refused},
        DocumentCase{"truncated_utf8", rows("<row><c t=\"str\"><v>\xE4\xB8</v></c></row>"), Expect::refused},
        DocumentCase{"control_character_in_text", rows("<row><c t=\"str\"><v>a\x01</v></c></row>"), Expect::refused},
        DocumentCase{"control_character_in_attribute", rows("<row r=\"1\x02\"><c><v>1</v></c></row>"), Expect::refused},
        DocumentCase{"less_than_in_attribute", rows(R"(<row x="a<b"><c><v>1</v></c></row>)"), Expect::refused},
        DocumentCase{"cdata_end_in_text", rows(R"(<row><c t="str"><v>a]]>b</v></c></row>)"), Expect::refused},
        DocumentCase{"undeclared_element_prefix", rows(R"(<row><foo:c><v>1</v></foo:c></row>)"), Expect::refused},
        DocumentCase{"undeclared_attribute_prefix", rows(R"(<row foo:a="1"><c><v>1</v></c></row>)"), Expect::refused},
        DocumentCase{"name_starting_with_a_digit", rows(R"(<row><1c/></row>)"), Expect::refused},
        DocumentCase{"truncated_in_the_cells",
                     std::string(declaration) + std::string(excel_root) + "<sheetData><row><c><v>1</v>",
                     Expect::refused},
        DocumentCase{"truncated_in_a_tag",
                     std::string(declaration) + std::string(excel_root) + "<sheetData><row><c r=\"A1", Expect::refused},
        DocumentCase{"text_before_the_root", "x" + rows("<row/>"), Expect::refused},
        DocumentCase{"empty_part", "", Expect::refused},
        DocumentCase{"doctype", "<!DOCTYPE worksheet [<!ENTITY e \"x\">]>" + rows("<row/>"), Expect::refused},
        DocumentCase{"bad_declaration", "<?xml version=\"1.0\" encoding=\"UTF-8\" bogus=\"1\"?>" + rows("<row/>"),
                     Expect::refused},
        DocumentCase{"deeply_nested_elements", sheet([] {
                         std::string nested;
                         // Each loop writes 1200 tags, so the nesting reaches 1200 levels before
                         // sheetData begins.
                         for (int i = 0; i < 1200; ++i) {
                             nested += "<x>";
                         }
                         for (int i = 0; i < 1200; ++i) {
                             nested += "</x>";
                         }
                         return nested;
                     }() + "<sheetData><row><c><v>1</v></c></row></sheetData>"),
                     Expect::refused},  // past the XML parser's depth limit
        // Damaged cells.
        DocumentCase{"cell_reference_out_of_range", rows(R"(<row><c r="A0"><v>1</v></c></row>)"), Expect::refused},
        DocumentCase{"unknown_cell_type", rows(R"(<row><c t="x"><v>1</v></c></row>)"), Expect::refused},
        DocumentCase{"number_that_is_none", rows(R"(<row><c><v>1x</v></c></row>)"), Expect::refused},
        DocumentCase{"shared_string_missing", rows(R"(<row><c t="s"><v>9</v></c></row>)"), Expect::refused},
        DocumentCase{"row_number_out_of_range", rows(R"(<row r="1048577"><c><v>1</v></c></row>)"), Expect::refused}));

// ---- the byte searches at every place of their steps ----------------------------------

// A byte that stops the search for the end of a run of plain bytes, at each
// place in and around a 16- and a 32-byte step, in a cell's value, an inline
// string (after characters beyond ASCII), an attribute value and a start tag read
// the general way: at every level of the search, the scanner alone reads the
// part at every level or at none, and what it reads is what the XML parser reads
// (a part it leaves goes to the XML parser, which decides).
TEST(xlsx_scanner_simd, AgreesWithTheXmlParserWhereverARunStops) {
    // Builds four documents from one stop at one place: inside a v value, inside an inline string
    // whose text starts with non-ASCII characters, inside a row attribute, and inside a prefixed
    // attribute of a cell tag that also carries s.
    const auto places = [](std::size_t before, const std::string& stop) {
        const std::string text = text_with_stop(before, stop, false);
        return std::vector<std::string>{
            rows(R"(<row r="1"><c r="A1" t="str"><v>)" + text + "</v></c></row>"),
            rows(R"(<row r="1"><c r="A1"><v>1</v></c><c r="B1" t="inlineStr"><is><t>)" +
                 text_with_stop(before, stop, true) + "</t></is></c></row>"),
            rows(R"(<row r="1" spans=")" + text + R"("><c r="A1"><v>1</v></c></row>)"),
            rows(R"(<row r="1"><c r="A1" s="0" x14ac:n=")" + text + R"("><v>1</v></c></row>)"),
        };
    };
    // Every stopping byte is tried at every place around the step widths, in each of the four
    // surroundings.
    for (const std::string& stop : stopping_bytes()) {
        for (const std::size_t before : stop_places) {
            for (const std::string& xml : places(before, stop)) {
                Package package(xml);
                const Outcome reference = package.read(SheetParser::xml_parser);
                // Holds whether the first level scanned the part. Every later level must do the
                // same, so the levels cannot disagree about handing it over.
                std::optional<bool> scanned_first;
                for (const Simd level : simd_levels()) {
                    const UseSimd use(level);
                    // A single read of 1,048,576 bytes keeps the part whole. Only the search level
                    // varies, not where reads are cut.
                    const std::optional<Grid> scanned = scan_in_chunks(package, xml, 1 << 20);
                    // The grid is compared only when the scanner read the part. A part it left is
                    // the parser's to judge, so no table is expected from the scanner.
                    if (scanned) {
                        ASSERT_EQ(*scanned, reference.grid) << simd_name(level) << ": " << xml;
                    }
                    if (!scanned_first) {
                        scanned_first = scanned.has_value();
                    }
                    ASSERT_EQ(scanned.has_value(), *scanned_first) << simd_name(level) << ": " << xml;
                }
            }
        }
    }
}

// ---- cells known to be plain -----------------------------------------------------------

// Numbers, dates and booleans are marked plain where they are read, shared strings
// once for all their cells, so that the CSV writer need not look at them again;
// a text that must be quoted is never marked. The marks survive cells out of order.
TEST(xlsx_plain_cells, NumbersDatesAndPlainStringsAreMarked) {
    // Row 2 is written before row 1, so the marks must follow each cell into its row, and the
    // table lists row 1 first.
    const std::string rows_xml =
        R"(<row r="2"><c r="A2"><v>1.5</v></c><c r="B2" s="1"><v>45000</v></c><c r="C2" t="b"><v>1</v></c>)"
        R"(<c r="D2" t="s"><v>0</v></c><c r="E2" t="s"><v>1</v></c><c r="F2" t="str"><v>x</v></c>)"
        R"(<c r="G2"><v>0.30000000000000004</v></c></row>)"
        R"(<row r="1"><c r="A1" t="d"><v>2023-03-15</v></c><c r="B1" t="inlineStr"><is><t>a,b</t></is></c></row>)";
    // Both readings must mark the same cells the same way. The scanner is tried first, then the
    // XML parser alone.
    for (const bool scanner_first : {true, false}) {
        Package package(rows(rows_xml));
        workbook::MemoryBudget budget(64U << 20U);
        workbook::TableBuilder builder(budget);
        // The last argument chooses whether the scanner reads first; false sends the part straight
        // to the XML parser.
        workbook::xlsx::read_worksheet(package.archive(), package.sheet_entry(), "xl/worksheets/sheet1.xml",
                                       package.context(), builder, budget, {scanner_first});
        const workbook::Table table = std::move(builder).finish();
        std::vector<std::pair<std::string, bool>> marks;
        // Collects each cell's text with its plain mark, in the order the table gives them: row by
        // row from row 1, cells left to right.
        table.for_each_row([&marks](std::uint32_t, std::span<const workbook::CellRef> cells) {
            for (const workbook::CellRef& cell : cells) {
                marks.emplace_back(std::string(cell.text), cell.plain);
            }
        });
        // Row 1 gives the date cell with a time added, plain, and "a,b", which needs quoting. Row
        // 2 gives 1.5, style 1 turning 45000 into a date, TRUE, two shared strings, where only the
        // one with a comma and quotes is unmarked, and the t="str" text x left unmarked although
        // it needs no quoting.
        const std::vector<std::pair<std::string, bool>> expected = {
            {"2023-03-15 00:00:00", true}, {"a,b", false}, {"1.5", true},
            {"2023-03-15", true},          {"TRUE", true}, {"甲", true},
            {"b, \"c\"", false},           {"x", false},   {"0.30000000000000004", true}};
        EXPECT_EQ(marks, expected) << (scanner_first ? "scanner" : "XML parser");
    }
}

}  // namespace

// Why and where the scanner gives a part up: the reason, and the offset in the
// part of the token where it stopped, whatever the size of the reads.
TEST(xlsx_hand_over, SaysWhyAndAtWhichByte) {
    // One document per reason the scanner gives: the token it must stop at, and the reason text
    // that must open the message.
    struct Case {
        std::string rows_xml;
        std::string token;  // where the scanner stops
        std::string reason;
    };
    // The four cases give a comment after a row, a control byte in a value, a repeated attribute,
    // and an end tag that matches no open element.
    const std::vector<Case> cases = {
        {R"(<row r="1"><c r="A1"><v>1</v></c></row><!-- note --><row r="2"/>)", "<!--",
         "comment, CDATA, DOCTYPE or processing instruction"},
        {"<row r=\"1\"><c r=\"A1\"><v>1\x01</v></c></row>", "1\x01", "text"},
        {R"(<row r="1"><c r="A1" r="B1"><v>1</v></c></row>)", R"(<c r="A1" r="B1">)", "attributes"},
        {R"(<row r="1"><c r="A1"><v>1</v></x></row>)", "</x>", "structure"},
    };
    for (const Case& c : cases) {
        const std::string xml = rows(c.rows_xml);
        const Package package(xml);
        // find() counts from the start of the whole part, including the declaration and the root
        // that rows() adds, so the byte reported is an offset in the part rather than in the rows.
        const std::string expected = c.reason + " at byte " + std::to_string(xml.find(c.token));
        // The offset must not shift when the token is cut across reads, whether reads are 1, 7 or
        // 1,048,576 bytes long.
        for (const std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{1} << 20U}) {
            workbook::MemoryBudget budget(64U << 20U);
            workbook::TableBuilder table(budget);
            workbook::xlsx::SheetCells cells(package.context(), table, budget);
            workbook::xml::HandOver hand_over;
            // The scanner must refuse the part and, given a HandOver, record why it did.
            EXPECT_FALSE(workbook::xlsx::scan_worksheet(chunked_reader(xml, chunk), cells, budget, &hand_over));
            EXPECT_EQ(hand_over.why, expected) << chunk;
        }
    }
}

// The reader notes which reading read each part and why the scanner gave one up;
// strict, the giving up is an error that says why.
TEST(xlsx_hand_over, IsNotedAndStrictlyAnError) {
    const std::string rows_xml = R"(<row r="1"><c r="A1"><v>1</v></c></row><!-- note -->)";
    // Builds a whole package in memory so the public reader runs end to end, recording its choices
    // into `paths`.
    const std::string package = test_support::XlsxBuilder().sheet_data(rows_xml).bytes();
    const auto source = workbook::Source::memory(std::as_bytes(std::span(package)));
    workbook::MemoryBudget budget(64U << 20U);
    workbook::ReadPaths paths;
    workbook::SheetRequest request{budget};
    request.paths = &paths;
    // After the row comes a comment, which the scanner leaves. The XML parser then reads the part,
    // and the one cell still arrives.
    EXPECT_EQ(test_support::table_grid(workbook::read_with(workbook::xlsx::reader, source, request)), Grid{{"1"}});
    ASSERT_EQ(paths.parts.size(), 1U);
    EXPECT_EQ(paths.parts[0].part, "xl/worksheets/sheet1.xml");
    // The part's reading is recorded as "expat", the reference XML parser, once the scanner has
    // handed the part over.
    EXPECT_EQ(paths.parts[0].reading, "expat");
    EXPECT_TRUE(paths.parts[0].handed_over.starts_with("scanner left it: comment")) << paths.describe();

    // Same source and request, with strict set. Giving a part to the XML parser now has to throw
    // rather than read on.
    request.path.strict = true;
    try {
        workbook::read_with(workbook::xlsx::reader, source, request);
        // Reached only if nothing was thrown, which counts as a failure of the test.
        ADD_FAILURE() << "a strict reading read a part that the scanner gives up";
    } catch (const workbook::Error& error) {
        // The kind is unsupported, not damaged: the document is well-formed, and only the strict
        // reading will not leave it to the parser.
        EXPECT_EQ(error.kind(), workbook::ErrorKind::unsupported);
        ASSERT_FALSE(error.trace().empty());
        // The first trace entry carries the hand-over reason, so the error says what the scanner
        // stopped at.
        EXPECT_TRUE(error.trace().front().starts_with("left to the XML parser: comment")) << error.trace().front();
    }
}

// The developer's switch, as CONVERT_CSV_XLSX_PATH spells it.
TEST(xlsx_hand_over, PathChoicesAreParsed) {
    using Reading = workbook::PathChoice::Reading;
    // "expat" picks the reference reading and is not strict.
    EXPECT_EQ(workbook::parse_path_choice("expat"), (workbook::PathChoice{Reading::reference, false}));
    // The two words split on the comma: "scanner" picks the one-piece scanner reading and "strict"
    // sets strict.
    EXPECT_EQ(workbook::parse_path_choice("scanner,strict"), (workbook::PathChoice{Reading::one_piece, true}));
    // "strict" alone keeps the usual reading and only turns strict on.
    EXPECT_EQ(workbook::parse_path_choice("strict"), (workbook::PathChoice{Reading::usual, true}));
    EXPECT_EQ(workbook::parse_path_choice("slices"), (workbook::PathChoice{Reading::slices, false}));
    // An empty or unknown choice gives no PathChoice at all, rather than a default.
    EXPECT_EQ(workbook::parse_path_choice(""), std::nullopt);
    EXPECT_EQ(workbook::parse_path_choice("fast"), std::nullopt);
}

// The XML Spreadsheet 2003 reader: built documents and the CSV they must give.
#include "workbook/xml2003/xml2003_reader.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "workbook/error.hpp"
#include "workbook/memory_budget.hpp"
#include "workbook/read_paths.hpp"
#include "workbook/read_progress.hpp"
#include "xml2003/spreadsheet_writer.hpp"
#include "xml2003/table_text.hpp"

namespace {

using namespace xml2003_test;
using workbook::ErrorKind;

// Errors are not caught here, so a refused document fails the calling test with the thrown
// workbook::Error.
std::string read_csv(const std::string& xml, workbook::SheetChoice sheet = {}, workbook::PathChoice path = {}) {
    workbook::MemoryBudget budget;
    workbook::SheetRequest request(budget, std::move(sheet));
    request.path = path;
    return csv_of(workbook::read_with(workbook::xml2003::reader, workbook::Source::memory(bytes_of(xml)), request));
}

// The default budget is 1 << 30 bytes, 1 GiB. The request is built from the budget and sheet only,
// so the reading path stays at its default. Returns nullopt when the read succeeds.
std::optional<workbook::Error> read_error(const std::string& xml, std::size_t budget_bytes = std::size_t{1} << 30U,
                                          workbook::SheetChoice sheet = {}) {
    workbook::MemoryBudget budget(budget_bytes);
    try {
        workbook::read_with(workbook::xml2003::reader, workbook::Source::memory(bytes_of(xml)),
                            {budget, std::move(sheet)});
    } catch (const workbook::Error& error) {
        return error;
    }
    return std::nullopt;
}

struct Case {
    std::string name;
    std::string xml;
    std::string csv;
};

std::ostream& operator<<(std::ostream& out, const Case& c) {
    return out << c.name;
}

class Reads : public testing::TestWithParam<Case> {};

// Each case must give its CSV three ways: by the default reading, by the reference, and by the
// fast reading with no fallback.
TEST_P(Reads, TheExpectedCsv) {
    EXPECT_EQ(read_csv(GetParam().xml), GetParam().csv);
    // The same by the reference alone, and by the fast reading alone, which keeps every one of them.
    EXPECT_EQ(read_csv(GetParam().xml, {}, {workbook::PathChoice::Reading::reference, false}), GetParam().csv);
    EXPECT_EQ(read_csv(GetParam().xml, {}, {workbook::PathChoice::Reading::usual, true}), GetParam().csv);
}

// Fourteen styles: named formats, plus number codes such as [h]:mm:ss and yyyy\-mm\-dd. In the
// latter, the C++ string "\\-" puts a backslash before each hyphen in the format text.
const std::string number_styles =
    style("date", "Short Date") + style("time", "Long Time") + style("datetime", "General Date") +
    style("fixed", "Fixed") + style("percent", "Percent") + style("currency", "Currency") +
    style("scientific", "Scientific") + style("yesno", "Yes/No") + style("twodigits", "0.00") +
    style("code_date", "yyyy\\-mm\\-dd") + style("code_elapsed", "[h]:mm:ss") + style("code_minutes", "mm:ss") +
    style("medium_date", "medium date") + style("short_time", "Short Time");

// Writes one Number cell per style ID, in list order, each holding the same value, so column N of
// the CSV shows style N's rendering.
std::string number_row(std::string_view value, std::initializer_list<std::string_view> styles) {
    std::string row = "<Row>";
    for (const std::string_view id : styles) {
        row += cell("Number", value, "ss:StyleID=\"" + std::string(id) + "\"");
    }
    return row + "</Row>";
}

// Two traced examples. Under [h]:mm:ss, the serial 45296.5 is 45296.5 × 24 = 1087116 hours. The
// DateTime 1900-01-01T12:00 becomes 36:00:00 under the same format. A Row with ss:Span="2" also
// takes the two rows after it, so the next Row lands in row 4, giving "1\n\n\n2".
INSTANTIATE_TEST_SUITE_P(
    xml2003, Reads,
    testing::Values(
        Case{"numbers_as_the_shortest_round_trip",
             document("<Row>" + cell("Number", "3.25") + cell("Number", "0.30000000000000004") +
                      cell("Number", "1.0E-7") + cell("Number", "100") + cell("Number", "-0") +
                      cell("Number", " 1E+21 ") + cell("Number", "0.1000") + cell("Number", "+7") + "</Row>"),
             "3.25,0.30000000000000004,1e-7,100,0,1e+21,0.1,7"},
        Case{"strings_kept_exactly",
             document("<Row>" + cell("String", " two  spaces ") + cell("String", "a,&quot;b&quot;") +
                      cell("String", "line&#10;break") + cell("String", "中文&amp;&lt;") +
                      cell("String", "<![CDATA[<raw>]]>") + "</Row>"),
             " two  spaces ,\"a,\"\"b\"\"\",\"line\nbreak\",中文&<,<raw>"},
        Case{"booleans_and_errors",
             document("<Row>" + cell("Boolean", "1") + cell("Boolean", "0") + cell("Error", "#N/A") +
                      cell("Error", "#DIV/0!") + cell("Error", "#VALUE!") + "</Row>"),
             "TRUE,FALSE,#N/A,#DIV/0!,#VALUE!"},
        Case{"date_times_by_their_style",
             document("<Row>" + cell("DateTime", "2024-01-05T13:45:30.000") +
                          cell("DateTime", "2024-01-05T13:45:30.000", "ss:StyleID=\"date\"") +
                          cell("DateTime", "2024-01-05T13:45:30.250", "ss:StyleID=\"time\"") +
                          cell("DateTime", "2024-01-05T00:00:00.000", "ss:StyleID=\"datetime\"") +
                          cell("DateTime", "1899-12-31T06:30:00.000") +
                          cell("DateTime", "1899-12-31T06:30:00.000", "ss:StyleID=\"short_time\"") +
                          cell("DateTime", "1900-01-01T12:00:00.000", "ss:StyleID=\"code_elapsed\"") + "</Row>",
                      number_styles),
             "2024-01-05 13:45:30,2024-01-05,13:45:30.250,2024-01-05 00:00:00,06:30:00,06:30:00,36:00:00"},
        Case{"named_and_coded_number_formats",
             document(number_row("45296.5", {"date", "time", "datetime", "fixed", "percent", "currency", "scientific",
                                             "yesno", "twodigits", "code_date", "code_elapsed", "code_minutes",
                                             "medium_date", "short_time"}),
                      number_styles),
             "2024-01-05,12:00:00,2024-01-05 12:00:00,45296.5,45296.5,45296.5,45296.5,45296.5,45296.5,2024-01-05,"
             "1087116:00:00,12:00:00,2024-01-05,12:00:00"},
        Case{"styles_inherit_from_their_parent",
             document(number_row("1", {"child", "grandchild", "own_general", "loop_a", "missing"}),
                      style("base", "Short Date") + style("child", "", "base") + style("grandchild", "", "child") +
                          style("own_general", "General", "base") + style("loop_a", "", "loop_b") +
                          style("loop_b", "", "loop_a")),
             "1900-01-01,1900-01-01,1,1,1"},
        Case{"cells_take_the_style_of_their_row_then_column_then_default",
             document("<Column ss:StyleID=\"date\"/><Column ss:Index=\"3\" ss:Span=\"1\" ss:StyleID=\"time\"/>"
                      "<Row>" +
                          cell("Number", "2") + cell("Number", "0.5") + cell("Number", "0.25") +
                          cell("Number", "0.75") + cell("Number", "0.5") + "</Row><Row ss:StyleID=\"fixed\">" +
                          cell("Number", "2") + cell("Number", "0.25", "ss:Index=\"3\"") + "</Row>",
                      number_styles),
             "1900-01-02,0.5,06:00:00,18:00:00,0.5\n2,,0.25,,"},
        Case{"default_style_applies_to_unstyled_cells",
             document("<Row>" + cell("Number", "2") + "</Row>",
                      "<Style ss:ID=\"Default\"><NumberFormat "
                      "ss:Format=\"Short Date\"/></Style>"),
             "1900-01-02"},
        Case{"dates_in_the_1904_system",
             document("<Row>" + cell("Number", "0", "ss:StyleID=\"date\"") +
                          cell("Number", "1.5", "ss:StyleID=\"datetime\"") +
                          cell("DateTime", "2024-01-05T00:00:00.000", "ss:StyleID=\"date\"") + cell("Number", "3") +
                          "</Row>",
                      number_styles, true),
             "1904-01-01,1904-01-02 12:00:00,2024-01-05,3"},
        Case{"rich_text_is_its_plain_text",
             document("<Row><Cell><ss:Data ss:Type=\"String\" xmlns=\"http://www.w3.org/TR/REC-html40\"><B>bold</B>"
                      "<Font html:Color=\"#FF0000\"> red<I>!</I></Font></ss:Data>"
                      "<Comment ss:Author=\"a\"><ss:Data xmlns=\"http://www.w3.org/TR/REC-html40\"><B>note</B>"
                      "</ss:Data></Comment></Cell></Row>"),
             "bold red!"},
        Case{
            "formulas_give_their_cached_value",
            document("<Row>" + cell("Number", "3", "ss:Formula=\"=1+2\"") +
                     "<Cell ss:Formula=\"=A1\"/><Cell ss:Formula=\"=NA()\"><Data ss:Type=\"Error\">#N/A</Data></Cell>" +
                     cell("String", "x", "ss:Formula=\"=&quot;x&quot;\"") + "</Row>"),
            "3,,#N/A,x"},
        Case{"indexes_skip_rows_and_cells",
             document("<Row ss:Index=\"2\">" + cell("Number", "1", "ss:Index=\"2\"") + cell("Number", "2") +
                      cell("Number", "3", "ss:Index=\"5\"") + "</Row><Row>" + cell("Number", "4") +
                      "</Row><Row ss:Index=\"6\">" + cell("String", "f", "ss:Index=\"1\"") + "</Row>"),
             ",,,,\n,1,2,,3\n4,,,,\n,,,,\n,,,,\nf,,,,"},
        Case{"row_spans_take_rows",
             document("<Row ss:Span=\"2\">" + cell("Number", "1") + "</Row><Row>" + cell("Number", "2") + "</Row>"),
             "1\n\n\n2"},
        Case{"merges_leave_covered_cells_empty",
             document("<Row>" + cell("String", "wide", "ss:MergeAcross=\"2\"") + cell("String", "after") +
                      "</Row><Row>" + cell("String", "tall", "ss:MergeDown=\"2\" ss:MergeAcross=\"1\"") +
                      cell("String", "b") + "</Row><Row>" + cell("String", "c") + "</Row><Row>" + cell("String", "d") +
                      cell("String", "e", "ss:Index=\"1\"") + "</Row><Row>" + cell("String", "g") + "</Row>"),
             "wide,,,after\ntall,,b,\n,,c,\ne,,d,\ng,,,"},
        Case{"merges_down_from_a_cell_after_others",
             document("<Row>" + cell("String", "a") + cell("String", "m", "ss:MergeDown=\"1\"") + cell("String", "c") +
                      "</Row><Row>" + cell("String", "x") + cell("String", "y") + "</Row>"),
             "a,m,c\nx,,y"},
        Case{"prefixed_elements_and_plain_attributes",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ss:Workbook "
             "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"><ss:Worksheet ss:Name=\"A\"><ss:Table>"
             "<ss:Row><ss:Cell Index=\"2\"><ss:Data Type=\"Number\">5</ss:Data></ss:Cell></ss:Row>"
             "</ss:Table></ss:Worksheet></ss:Workbook>",
             ",5"},
        Case{"declared_latin1",
             "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" +
                 document("<Row>" + cell("String", "caf\xE9") + "</Row>").substr(22),
             "café"},
        Case{"empty_sheet", document(""), ""}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// Converts the UTF-8 text to UTF-16 by hand. Bytes below 0x80 map to one unit, and any other byte
// starts a three-byte sequence. That holds only because the two CJK characters are the sole
// non-ASCII text.
TEST(xml2003, ReadsUtf16WithAndWithoutItsMark) {
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>" +
                            document("<Row>" + cell("String", "中文") + cell("Number", "2") + "</Row>").substr(22);
    std::u16string units;
    for (std::size_t at = 0; at < xml.size();) {  // the ASCII markup and two CJK characters
        const auto byte = static_cast<unsigned char>(xml[at]);
        if (byte < 0x80) {
            units.push_back(byte);
            ++at;
        } else {
            // Combines four bits of the lead byte with six bits from each of the next two. For 中
            // (E4 B8 AD) that is 0x4000 | 0xE00 | 0x2D, which gives 0x4E2D.
            units.push_back(static_cast<char16_t>(((byte & 0x0FU) << 12U) |
                                                  ((static_cast<unsigned char>(xml[at + 1]) & 0x3FU) << 6U) |
                                                  (static_cast<unsigned char>(xml[at + 2]) & 0x3FU)));
            at += 3;
        }
    }
    // Each unit is written low byte first, matching the FF FE mark. Without the mark, the reader
    // has only the bytes of the declaration to go on, yet both ways must give the same CSV.
    for (const bool mark : {true, false}) {
        std::string bytes = mark ? "\xFF\xFE" : "";
        for (const char16_t unit : units) {
            bytes += static_cast<char>(unit & 0xFFU);
            bytes += static_cast<char>(unit >> 8U);
        }
        EXPECT_EQ(read_csv(bytes), "中文,2") << mark;
    }
}

// Three sheets; a chart sheet's markup would be no Worksheet, so only these count.
const std::string three_sheets = document(Book{"",
                                               {{"一月", "<Row>" + cell("Number", "1") + "</Row>"},
                                                {"Feb", "<Row>" + cell("Number", "2") + "</Row>"},
                                                {"三月", "<Row>" + cell("Number", "3") + "</Row>"}}});

// A SheetChoice holds a 1-based position and an optional name. {2, nullopt} picks the second
// sheet, and {1, "三月"} shows the name taking precedence over the position. With no choice at all,
// the first sheet is read. sheet_names lists the Worksheets in document order.
TEST(xml2003, SheetsByPositionAndName) {
    EXPECT_EQ(read_csv(three_sheets), "1");
    EXPECT_EQ(read_csv(three_sheets, {2, std::nullopt}), "2");
    EXPECT_EQ(read_csv(three_sheets, {1, "三月"}), "3");
    workbook::MemoryBudget budget;
    EXPECT_EQ(workbook::xml2003::reader.sheet_names(workbook::Source::memory(bytes_of(three_sheets)), budget),
              (std::vector<std::string>{"一月", "Feb", "三月"}));
    // Position 4 of three sheets, and a name that no sheet has, must both fail with no_such_sheet.
    // The cause must list every sheet's name in corner quotes joined by 、.
    for (const workbook::SheetChoice& missing :
         {workbook::SheetChoice{4, std::nullopt}, workbook::SheetChoice{1, "四月"}}) {
        const auto error = read_error(three_sheets, std::size_t{1} << 30U, missing);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), ErrorKind::no_such_sheet);
        EXPECT_NE(error->cause().find("“一月”、“Feb”、“三月”"), std::string::npos) << error->cause();
    }
}

// trace_part is looked for as a substring of the joined trace. The empty one used by no_worksheet
// matches any trace, so that case checks only the kind.
struct Refusal {
    std::string name;
    std::string xml;
    ErrorKind kind;
    std::string trace_part;  // a place the trace must name
};

std::ostream& operator<<(std::ostream& out, const Refusal& c) {
    return out << c.name;
}

class Refuses : public testing::TestWithParam<Refusal> {};

// The trace places are joined with " | " so a failure message shows the whole trace at once.
TEST_P(Refuses, WithKindAndPlace) {
    const auto error = read_error(GetParam().xml);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), GetParam().kind) << error->message();
    std::string trace;
    for (const std::string& place : error->trace()) {
        trace += place + " | ";
    }
    EXPECT_NE(trace.find(GetParam().trace_part), std::string::npos) << trace;
}

// The index limits are tested one past the sheet's edge: row 1048577 and cell 16385. A cell at
// 16384 followed by a cell with no index would land at 16385, and a row spanning three past row
// 1048576 runs off the end.
INSTANTIATE_TEST_SUITE_P(
    xml2003, Refuses,
    testing::Values(
        Refusal{"doctype", "<?xml version=\"1.0\"?><!DOCTYPE Workbook [<!ENTITY e \"x\">]>" + document("").substr(22),
                ErrorKind::damaged, "line 1"},
        Refusal{"external_entity",
                "<?xml version=\"1.0\"?><!DOCTYPE Workbook SYSTEM \"file:///etc/passwd\">" + document("").substr(22),
                ErrorKind::damaged, "line 1"},
        Refusal{"not_well_formed", document("<Row><Cell></Row>"), ErrorKind::damaged,
                "line 5, column 48 (byte 474): mismatched tag"},
        Refusal{"cut_short", document("<Row>" + cell("Number", "1") + "</Row>").substr(0, 400), ErrorKind::damaged,
                "2003"},
        Refusal{"unknown_encoding", "<?xml version=\"1.0\" encoding=\"x-unknown\"?><Workbook/>", ErrorKind::damaged,
                "line 1"},
        Refusal{"other_xml", "<?xml version=\"1.0\"?><Workbook xmlns=\"urn:other\"/>", ErrorKind::not_workbook, "2003"},
        Refusal{"bad_number", document("<Row>" + cell("Number", "1") + cell("Number", "1,5") + "</Row>"),
                ErrorKind::damaged, "cell B1"},
        Refusal{"bad_boolean", document("<Row ss:Index=\"3\">" + cell("Boolean", "yes") + "</Row>"), ErrorKind::damaged,
                "cell A3"},
        Refusal{"bad_date_time", document("<Row>" + cell("DateTime", "2024-02-30T00:00:00.000") + "</Row>"),
                ErrorKind::damaged, "cell A1"},
        Refusal{"unknown_type", document("<Row>" + cell("Text", "x") + "</Row>"), ErrorKind::damaged, "cell A1"},
        Refusal{"row_index_zero", document("<Row ss:Index=\"0\"/>"), ErrorKind::damaged, "Row ss:Index"},
        Refusal{"row_index_past_the_sheet", document("<Row ss:Index=\"1048577\"/>"), ErrorKind::damaged,
                "Row ss:Index"},
        Refusal{"cell_index_past_the_sheet", document("<Row>" + cell("Number", "1", "ss:Index=\"16385\"") + "</Row>"),
                ErrorKind::damaged, "Cell ss:Index"},
        Refusal{"cells_pushed_past_the_last_column",
                document("<Row>" + cell("Number", "1", "ss:Index=\"16384\"") + cell("Number", "2") + "</Row>"),
                ErrorKind::damaged, "row 1"},
        Refusal{"rows_spanned_past_the_sheet",
                document("<Row ss:Index=\"1048576\" ss:Span=\"3\"/><Row>" + cell("Number", "1") + "</Row>"),
                ErrorKind::damaged, "row"},
        Refusal{"index_not_a_number", document("<Row>" + cell("Number", "1", "ss:Index=\"two\"") + "</Row>"),
                ErrorKind::damaged, "Cell ss:Index=\"two\""},
        Refusal{"no_worksheet", document(Book{}), ErrorKind::no_such_sheet, ""}),
    [](const testing::TestParamInfo<Refusal>& info) { return info.param.name; });

// Two thousand rows, each holding one cell of 200 x's, are enough to exceed a 64 KiB budget, so
// the read must fail with too_large. The same document must read in full under the default budget.
// Each row is 200 characters plus a newline except the last, giving 2000 × 201 − 1 = 401999 bytes
// of CSV.
TEST(xml2003, TooLargeForTheBudget) {
    std::string rows;
    for (int row = 0; row < 2000; ++row) {
        rows += "<Row>" + cell("String", std::string(200, 'x')) + "</Row>";
    }
    const std::string xml = document(rows);
    const auto error = read_error(xml, 64 * 1024);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), ErrorKind::too_large);
    EXPECT_EQ(read_csv(xml).size(), 2000U * 201U - 1U);
}

// Twenty thousand one-cell rows make the part long enough that moved() must fire at least twice.
// Each call records done(), and the recorded values must never decrease. At the end, both total()
// and done() must equal the document's byte count.
TEST(xml2003, ProgressFollowsTheBytes) {
    std::string rows;
    for (int row = 0; row < 20000; ++row) {
        rows += "<Row>" + cell("Number", std::to_string(row)) + "</Row>";
    }
    const std::string xml = document(rows);
    struct Steps : workbook::ReadProgress {
        std::vector<std::uint64_t> seen;
        void moved() noexcept override { seen.push_back(done()); }
    } progress;
    workbook::MemoryBudget budget;
    workbook::read_with(workbook::xml2003::reader, workbook::Source::memory(bytes_of(xml)), {budget, {}, &progress});
    EXPECT_EQ(progress.total(), xml.size());
    EXPECT_EQ(progress.done(), xml.size());
    ASSERT_GE(progress.seen.size(), 2U);  // more than one block of a part this long
    EXPECT_TRUE(std::is_sorted(progress.seen.begin(), progress.seen.end()));
}

}  // namespace

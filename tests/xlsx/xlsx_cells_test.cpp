// Cell values of a worksheet: each case is a small workbook built from its
// parts, read by each of the .xlsx reader's paths (the XML parser, the scanner
// in one piece, the scanner on slices), and the whole table that comes out is compared.
#include <gtest/gtest.h>

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/xlsx_builder.hpp"
#include "workbook/format_reader.hpp"
#include "workbook/memory_budget.hpp"
#include "workbook/read_paths.hpp"
#include "workbook/xlsx/xlsx_reader.hpp"
#include "xlsx/table_grid.hpp"

namespace {

using test_support::Grid;
using test_support::XlsxBuilder;

// Describes one workbook and the whole table it must read as. The test hands `rows` to the
// builder's sheet data and always passes `date1904`; `shared_strings`, `formats` and
// `custom_formats` reach the builder only when their own vector or string is non-empty.
struct CellCase {
    std::string name;
    std::string rows;            // inside <sheetData>
    std::string shared_strings;  // <si> items; empty: no shared string part
    // The place in this vector is the cell's `s` value. With {0, 14}, a cell with s="1" takes
    // numFmtId 14, so 45000 reads "2023-03-15", while a cell without `s` keeps "45000".
    std::vector<int> formats;    // numFmtId of cellXfs 0, 1, ...; empty: no styles part
    // Pairs of numFmtId and format code, handed to the builder together with `formats`, so they
    // count only when `formats` is non-empty. A code given for a built-in id takes its place: in
    // custom_formats, id 14 gets "0.00", so B1 (s="2") reads "45000" instead of a date.
    std::vector<std::pair<int, std::string>> custom_formats;
    // Moves the day serials: with it on, 0 reads "1904-01-01" and 45000 reads "2027-03-16", where
    // the 1900 system gives "2023-03-15" for 45000.
    bool date1904 = false;
    // Row by row, each field as text. table_grid fills every row out to the table's column count,
    // so a short row still ends in empty fields, as in {"b", ""} for row 2 of shared_strings.
    Grid expected;
    // What the fast readings make of it: slices, or the scanner in one piece when
    // the slices' rows do not follow in order, or the XML parser when the scanner leaves it.
    std::string_view fast = "slices";
};

// Lets gtest print the case by its name when a parameter is shown in a failure.
std::ostream& operator<<(std::ostream& out, const CellCase& c) {
    return out << c.name;
}

// Builds the package bytes again on each call, so no reading shares a budget or buffer with
// another. read_with fills `paths` with the readings it took, and the table is turned into a full
// Grid.
Grid read_grid(const XlsxBuilder& builder, const workbook::PathChoice& path, workbook::ReadPaths& paths) {
    // The package string lives until read_grid returns, so the span made over it for
    // Source::memory stays valid for the whole read_with call.
    const std::string package = builder.bytes();
    // 64U << 20U is 67,108,864 bytes (64 MiB), a fresh limit for every reading.
    workbook::MemoryBudget budget(64U << 20U);
    workbook::SheetRequest request{budget};
    request.path = path;
    // The caller reads this ReadPaths after the call to see which reading served the worksheet.
    request.paths = &paths;
    return test_support::table_grid(workbook::read_with(
        workbook::xlsx::reader, workbook::Source::memory(std::as_bytes(std::span(package))), request));
}

// Each reading of the worksheet alone: a fast one that gives up is an error, not the XML parser's turn.
struct Path {
    // The Reading to use and the strict flag. The reference reading is not strict, and both fast
    // readings are, so the XML parser may not step in for them unless the test clears the flag.
    workbook::PathChoice choice;
    // Compared with the `reading` that ReadPaths records for the last part.
    std::string_view reading;  // as ReadPaths notes it
};
// Every case is read three times, in this order: XML parser, scanner in one piece, scanner on
// slices.
const std::vector<Path> paths = {
    {{workbook::PathChoice::Reading::reference, false}, "expat"},
    {{workbook::PathChoice::Reading::one_piece, true}, "scanner"},
    {{workbook::PathChoice::Reading::slices, true}, "slices"},
};

// Parameterized over CellCase; its test runs once for each entry in the instantiation below.
class XlsxCells : public testing::TestWithParam<CellCase> {};

// One builder is set up per case and shared by all three readings, so any difference in the table
// comes only from the path.
TEST_P(XlsxCells, ReadsTheWholeTableOnEveryPath) {
    const CellCase& c = GetParam();
    XlsxBuilder builder;
    builder.sheet_data(c.rows).date1904(c.date1904);
    if (!c.shared_strings.empty()) {
        builder.shared_strings(c.shared_strings);
    }
    if (!c.formats.empty()) {
        builder.cell_formats(c.formats, c.custom_formats);
    }
    // Each path starts from its own copy of the choice, so the changes below never reach the
    // shared `paths` table.
    for (const Path& path : paths) {
        workbook::PathChoice choice = path.choice;
        std::string_view expected_reading = path.reading;
        // A case whose fast reading is "expat" makes the scanner give up. Clearing strict on both
        // fast paths lets the XML parser take over, and all three paths then expect "expat", as
        // with elements_of_other_namespaces. The reference path is not strict, so it never enters
        // this branch.
        if (c.fast == "expat" && choice.strict) {
            choice.strict = false;  // the scanner gives it up, and the XML parser reads it
            expected_reading = "expat";
        } else if (c.fast == "scanner" && expected_reading == "slices") {
            expected_reading = "scanner";
        }
        // A new ReadPaths for each path, so back() sees this reading's parts and not the last
        // path's.
        workbook::ReadPaths read;
        // The failure is labelled with the path's own reading, not the expected one, so a changed
        // expectation still shows which path ran.
        EXPECT_EQ(read_grid(builder, choice, read), c.expected) << path.reading;
        // ASSERT stops the test here, so back() is never called on an empty list.
        ASSERT_FALSE(read.parts.empty());
        // describe() prints every part's reading, so a failure shows the whole sequence and not
        // just the last entry.
        EXPECT_EQ(read.parts.back().reading, expected_reading) << read.describe();
    }
}

// Style indexes 0..6 with numFmtId 0, 14, 22, 31, 32, 46, 57. In builtin_formats, s="0" stays
// "45000", and s="99" lies past the list and also reads "45000".
const std::vector<int> builtin_formats = {0, 14, 22, 31, 32, 46, 57};

// Each test is named by the case's `name`, so names must be unique and made only of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    xlsx_cells, XlsxCells,
    testing::Values(
        CellCase{"shared_strings",
                 R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c></row>)"
                 R"(<row r="2"><c r="A2" t="s"><v> 1 </v></c></row>)",
                 "<si><t>甲乙</t></si><si><t>b</t></si>",
                 {},
                 {},
                 false,
                 {{"甲乙", "b"}, {"b", ""}}},
        CellCase{"inline_strings",
                 R"(<row r="1"><c r="A1" t="inlineStr"><is><t>内联</t></is></c>)"
                 R"(<c r="B1" t="inlineStr"><is><r><t>rich </t></r><r><rPr><b/></rPr><t>run</t></r></is></c></row>)",
                 "",
                 {},
                 {},
                 false,
                 {{"内联", "rich run"}}},
        CellCase{"rich_text_runs_are_joined",
                 R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>)",
                 R"(<si><r><rPr><b/><sz val="11"/></rPr><t xml:space="preserve">Hello </t></r>)"
                 R"(<r><rPr><i/></rPr><t>World</t></r></si>)",
                 {},
                 {},
                 false,
                 {{"Hello World"}}},
        CellCase{"phonetic_runs_are_no_text",
                 R"(<row r="1"><c r="A1" t="s"><v>0</v></c>)"
                 R"(<c r="B1" t="inlineStr"><is><t>大阪</t><rPh sb="0" eb="2"><t>オオサカ</t></rPh></is></c></row>)",
                 R"(<si><t>東京</t><rPh sb="0" eb="2"><t>トウキョウ</t></rPh><phoneticPr fontId="1"/></si>)",
                 {},
                 {},
                 false,
                 {{"東京", "大阪"}}},
        CellCase{"escapes_are_decoded",
                 R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c>)"
                 R"(<c r="C1" t="inlineStr"><is><t>_x0041__xD83D__xDE00_</t></is></c>)"
                 R"(<c r="D1" t="str"><f>A1</f><v>tab_x0009_end</v></c><c r="E1" t="s"><v>2</v></c></row>)",
                 "<si><t>line_x000D_\nnext</t></si><si><t>_x005F_x0041_</t></si><si><t>_x00_ and _xZZZZ_</t></si>",
                 {},
                 {},
                 false,
                 {{"line\r\nnext", "_x0041_", "A\U0001F600", "tab\tend", "_x00_ and _xZZZZ_"}}},
        CellCase{"whitespace_is_kept",
                 R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="inlineStr"><is><t>)"
                 "\n  x \t</t></is></c></row>",
                 R"(<si><t xml:space="preserve">  two  spaces </t></si>)",
                 {},
                 {},
                 false,
                 {{"  two  spaces ", "\n  x \t"}}},
        CellCase{"formulas_give_their_cached_value",
                 R"(<row r="1"><c r="A1"><f>1+1</f><v>2</v></c><c r="B1"><f>1+1</f></c>)"
                 R"(<c r="C1" t="str"><f>"x"</f><v>x</v></c><c r="D1" t="str"><f>"y"</f></c>)"
                 R"(<c r="E1" t="b"><f>TRUE()</f><v>1</v></c></row>)",
                 "",
                 {},
                 {},
                 false,
                 {{"2", "", "x", "", "TRUE"}}},
        CellCase{"booleans_and_errors",
                 R"(<row r="1"><c r="A1" t="b"><v>1</v></c><c r="B1" t="b"><v>0</v></c>)"
                 R"(<c r="C1" t="e"><f>1/0</f><v>#DIV/0!</v></c><c r="D1" t="e"><v>#N/A</v></c></row>)",
                 "",
                 {},
                 {},
                 false,
                 {{"TRUE", "FALSE", "#DIV/0!", "#N/A"}}},
        CellCase{"dates_in_the_1900_system",
                 R"(<row r="1"><c r="A1" s="1"><v>45000</v></c><c r="B1" s="1"><v>60</v></c>)"
                 R"(<c r="C1" s="1"><v>61</v></c><c r="D1"><v>45000</v></c></row>)",
                 "",
                 {0, 14},
                 {},
                 false,
                 {{"2023-03-15", "1900-02-29", "1900-03-01", "45000"}}},
        CellCase{"dates_in_the_1904_system",
                 R"(<row r="1"><c r="A1" s="1"><v>45000</v></c><c r="B1" s="1"><v>0</v></c></row>)",
                 "",
                 {0, 14},
                 {},
                 true,
                 {{"2027-03-16", "1904-01-01"}}},
        CellCase{"builtin_date_and_time_formats",
                 R"(<row r="1"><c r="A1" s="1"><v>45000</v></c><c r="B1" s="2"><v>45000.75</v></c>)"
                 R"(<c r="C1" s="3"><v>45000</v></c><c r="D1" s="4"><v>0.5</v></c>)"
                 R"(<c r="E1" s="5"><v>1.5</v></c><c r="F1" s="6"><v>45000</v></c><c r="G1" s="0"><v>45000</v></c>)"
                 R"(<c r="H1" s="99"><v>45000</v></c></row>)",
                 "",
                 builtin_formats,
                 {},
                 false,
                 {{"2023-03-15", "2023-03-15 18:00:00", "2023-03-15", "12:00:00", "36:00:00", "2023-03-15", "45000",
                   "45000"}}},
        CellCase{"custom_formats",
                 R"(<row r="1"><c r="A1" s="1"><v>45000</v></c><c r="B1" s="2"><v>45000</v></c>)"
                 R"(<c r="C1" s="3"><v>0.25</v></c></row>)",
                 "",
                 {0, 176, 14, 177},
                 {{176, "yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;"},
                  {14, "0.00"},
                  {177, "h&quot;时&quot;mm&quot;分&quot;"}},
                 false,
                 {{"2023-03-15", "45000", "06:00:00"}}},
        CellCase{"iso_date_cells",
                 R"(<row r="1"><c r="A1" t="d"><v>2023-03-15T12:30:00</v></c>)"
                 R"(<c r="B1" t="d" s="1"><v>2023-03-15T12:30:00</v></c></row>)",
                 "",
                 {0, 14},
                 {},
                 false,
                 {{"2023-03-15 12:30:00", "2023-03-15"}}},
        // Strict files hold times of day as durations; the transitional twin holds the serials.
        CellCase{"strict_durations",
                 R"(<row r="1"><c r="A1" t="d" s="1"><v>PT0H11M0.000S</v></c><c r="B1" t="d" s="5"><v>PT13H30M</v></c>)"
                 R"(<c r="C1" t="d" s="3"><v>P1DT2H0M0S</v></c><c r="D1" t="d" s="2"><v>PT0H11M0.000S</v></c>)"
                 R"(<c r="E1" t="d"><v>PT6H</v></c><c r="F1" t="d" s="1"><v>PT0H0M1.500S</v></c>)"
                 R"(<c r="G1" t="d" s="4"><v>PT12H</v></c></row>)",
                 "",
                 {0, 21, 22, 46, 14, 20},
                 {},
                 false,
                 {{"00:11:00", "13:30:00", "26:00:00", "1899-12-31 00:11:00", "0.25", "00:00:01.500", "1899-12-31"}}},
        CellCase{"transitional_twin_of_strict_durations",
                 R"(<row r="1"><c r="A1" s="1"><v>7.6388888888888886E-3</v></c><c r="B1" s="5"><v>0.5625</v></c>)"
                 R"(<c r="C1" s="3"><v>1.0833333333333333</v></c><c r="D1" s="2"><v>7.6388888888888886E-3</v></c>)"
                 R"(<c r="E1"><v>0.25</v></c><c r="F1" s="1"><v>1.7361111111111112E-5</v></c>)"
                 R"(<c r="G1" s="4"><v>0.5</v></c></row>)",
                 "",
                 {0, 21, 22, 46, 14, 20},
                 {},
                 false,
                 {{"00:11:00", "13:30:00", "26:00:00", "1899-12-31 00:11:00", "0.25", "00:00:01.500", "1899-12-31"}}},
        CellCase{"strict_durations_1904",
                 R"(<row r="1"><c r="A1" t="d" s="2"><v>PT0H11M0.000S</v></c><c r="B1" t="d" s="4"><v>PT12H</v></c>)"
                 R"(</row>)",
                 "",
                 {0, 21, 22, 46, 14, 20},
                 {},
                 true,
                 {{"1904-01-01 00:11:00", "1904-01-01"}}},
        CellCase{"transitional_twin_of_strict_durations_1904",
                 R"(<row r="1"><c r="A1" s="2"><v>7.6388888888888886E-3</v></c><c r="B1" s="4"><v>0.5</v></c>)"
                 R"(</row>)",
                 "",
                 {0, 21, 22, 46, 14, 20},
                 {},
                 true,
                 {{"1904-01-01 00:11:00", "1904-01-01"}}},
        CellCase{"numbers_in_shortest_form",
                 R"(<row r="1"><c r="A1"><v>0.1</v></c><c r="B1"><v>0.000001</v></c><c r="C1"><v>1E-7</v></c>)"
                 R"(<c r="D1"><v>1E+20</v></c><c r="E1"><v>1E+21</v></c><c r="F1" t="n"><v>9007199254740992</v></c>)"
                 R"(<c r="G1"><v>-0</v></c><c r="H1"><v> 42 </v></c></row>)",
                 "",
                 {},
                 {},
                 false,
                 {{"0.1", "0.000001", "1e-7", "100000000000000000000", "1e+21", "9007199254740992", "0", "42"}}},
        CellCase{"cells_and_rows_without_reference",
                 R"(<row><c><v>1</v></c><c><v>2</v></c></row><row><c r="B2"><v>3</v></c><c><v>4</v></c></row>)"
                 R"(<row r="4"><c><v>5</v></c></row><row><c r="C5"><v>6</v></c></row>)",
                 "",
                 {},
                 {},
                 false,
                 {{"1", "2", ""}, {"", "3", "4"}, {"", "", ""}, {"5", "", ""}, {"", "", "6"}}},
        CellCase{"cells_and_rows_out_of_order",
                 R"(<row r="3"><c r="C3"><v>33</v></c><c r="A3"><v>31</v></c><c><v>32</v></c></row>)"
                 R"(<row r="1"><c r="B1"><v>12</v></c></row><row r="2"><c r="A2"><v>21</v></c></row>)",
                 "",
                 {},
                 {},
                 false,
                 {{"", "12", ""}, {"21", "", ""}, {"31", "32", "33"}},
                 "scanner"},
        CellCase{"the_last_cell_for_a_place_wins",
                 R"(<row r="1"><c r="A1"><v>1</v></c><c r="B1"><v>2</v></c><c r="A1"><v>3</v></c></row>)"
                 R"(<row r="1"><c r="B1" t="inlineStr"><is><t>b</t></is></c></row>)",
                 "",
                 {},
                 {},
                 false,
                 {{"3", "b"}},
                 "scanner"},
        CellCase{"empty_rows_and_columns_inside_the_span",
                 R"(<row r="1"><c r="A1" t="inlineStr"><is><t>a</t></is></c></row>)"
                 R"(<row r="2" spans="1:3"/><row r="4"><c r="D4"><v>4</v></c></row>)",
                 "",
                 {},
                 {},
                 false,
                 {{"a", "", "", ""}, {"", "", "", ""}, {"", "", "", ""}, {"", "", "", "4"}}},
        CellCase{"empty_cells_beyond_the_last_value_widen_nothing",
                 R"(<row r="1"><c r="A1"><v>1</v></c><c r="B1" t="inlineStr"><is><t></t></is></c>)"
                 R"(<c r="C1" t="s"><v>0</v></c><c r="D1" s="1"/><c r="E1" t="str"><f>""</f><v></v></c></row>)"
                 R"(<row r="2"><c r="A2"><v>2</v></c></row><row r="3"><c r="A3" s="1"/></row>)",
                 "<si><t/></si>",
                 {0, 14},
                 {},
                 false,
                 {{"1"}, {"2"}}},
        CellCase{
            "elements_of_other_namespaces_are_ignored",
            R"(<row r="1" xmlns:x="urn:example:other"><c r="A1"><v>1</v><x:v>9</x:v></c><x:c r="B1"><v>2</v></x:c>)"
            R"(</row>)",
            "",
            {},
            {},
            false,
            {{"1"}},
            "expat"}),
    [](const testing::TestParamInfo<CellCase>& info) { return info.param.name; });

}  // namespace

// The package around the cells: finding the workbook and its worksheets,
// both namespace vocabularies, and every way a package can be refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "support/xlsx_builder.hpp"
#include "workbook/error.hpp"
#include "workbook/memory_budget.hpp"
#include "workbook/xlsx/bytes/read_ahead.hpp"
#include "workbook/xlsx/xlsx_reader.hpp"
#include "xlsx/table_grid.hpp"

namespace {

using test_support::Grid;
using test_support::XlsxBuilder;
using workbook::ErrorKind;

// Large enough that no test here fails for want of memory unless it passes its own smaller budget.
constexpr std::size_t test_budget = 64U << 20U;

const std::string decl = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
const std::string main_ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const std::string rel_ns = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
// Ends in a slash: relationship() appends the type name to it.
const std::string rel_type = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
const std::string package_rel_ns = "http://schemas.openxmlformats.org/package/2006/relationships";

// Each call gets a fresh budget; errors come out as workbook::Error exceptions, which the refusal
// tests catch.
workbook::Table read_table(const std::string& package, std::size_t budget_bytes = test_budget) {
    workbook::MemoryBudget budget(budget_bytes);
    return workbook::read_with(workbook::xlsx::reader, workbook::Source::memory(std::as_bytes(std::span(package))),
                               {budget});
}

Grid read_grid(const XlsxBuilder& builder) {
    return test_support::table_grid(read_table(builder.bytes()));
}

// text goes in unescaped, so it must not hold markup characters.
std::string one_cell_sheet(std::string_view text) {
    return decl + "<worksheet xmlns=\"" + main_ns + "\"><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" +
           std::string(text) + "</t></is></c></row></sheetData></worksheet>";
}

std::string relationships(const std::vector<std::string>& items) {
    std::string xml = decl + "<Relationships xmlns=\"" + package_rel_ns + "\">";
    for (const std::string& item : items) {
        xml += item;
    }
    return xml + "</Relationships>";
}

// id, type and target go in unescaped; type is appended to the transitional relationship type
// prefix.
std::string relationship(const std::string& id, const std::string& type, const std::string& target) {
    return "<Relationship Id=\"" + id + "\" Type=\"" + rel_type + type + "\" Target=\"" + target + "\"/>";
}

// Declares the r prefix that the r:id attributes in sheets rely on.
std::string workbook_with_sheets(const std::string& sheets) {
    return decl + "<workbook xmlns=\"" + main_ns + "\" xmlns:r=\"" + rel_ns + "\"><sheets>" + sheets +
           "</sheets></workbook>";
}

// A workbook whose sheets are: a chart sheet, a hidden worksheet "Second", a visible worksheet "Third".
XlsxBuilder sheets_in_tab_order(const std::string& sheets) {
    // The relationship ids fix which part each sheet element reaches: rId1 and rId3 are worksheets
    // whose one cell reads "sheet1" and "sheet2", rId2 a chart sheet with no cells, rId4 a dialog
    // sheet and rId5 a macro sheet under a relationship type outside rel_type; the dialog and
    // macro parts hold cells, so reading either would show in the grid.
    return XlsxBuilder()
        .part("xl/workbook.xml", workbook_with_sheets(sheets))
        .part("xl/_rels/workbook.xml.rels",
              relationships({relationship("rId1", "worksheet", "worksheets/sheet1.xml"),
                             relationship("rId2", "chartsheet", "chartsheets/sheet1.xml"),
                             relationship("rId3", "worksheet", "worksheets/sheet2.xml"),
                             relationship("rId4", "dialogsheet", "dialogsheets/sheet1.xml"),
                             "<Relationship Id=\"rId5\" Type=\"http://schemas.microsoft.com/office/2006/relationships/"
                             "xlMacrosheet\" Target=\"macrosheets/sheet1.xml\"/>"}))
        .part("xl/worksheets/sheet1.xml", one_cell_sheet("sheet1"))
        .part("xl/worksheets/sheet2.xml", one_cell_sheet("sheet2"))
        .part("xl/chartsheets/sheet1.xml", decl + "<chartsheet xmlns=\"" + main_ns + "\"/>")
        .part("xl/dialogsheets/sheet1.xml", one_cell_sheet("dialog"))
        .part("xl/macrosheets/sheet1.xml", one_cell_sheet("macro"));
}

// Tab order is the order of the sheet elements, not sheetId: the chart, dialog and macro entries
// come first and are passed over, though the dialog and macro parts hold cells, and Second,
// reaching worksheet sheet2 through rId3, is the first worksheet.
TEST(xlsx_package, FirstWorksheetInTabOrderSkipsChartDialogAndMacroSheets) {
    const std::string sheets = R"(<sheet name="Chart" sheetId="1" r:id="rId2"/>)"
                               R"(<sheet name="Dialog" sheetId="2" r:id="rId4"/>)"
                               R"(<sheet name="Macro" sheetId="3" r:id="rId5"/>)"
                               R"(<sheet name="Second" sheetId="4" r:id="rId3"/>)"
                               R"(<sheet name="First" sheetId="5" r:id="rId1"/>)";
    EXPECT_EQ(read_grid(sheets_in_tab_order(sheets)), (Grid{{"sheet2"}}));
}

// A hidden state and a higher sheetId do not move the sheet out of first place.
TEST(xlsx_package, HiddenFirstSheetStillCounts) {
    const std::string sheets = R"(<sheet name="Hidden" sheetId="9" state="hidden" r:id="rId3"/>)"
                               R"(<sheet name="Visible" sheetId="1" r:id="rId1"/>)";
    EXPECT_EQ(read_grid(sheets_in_tab_order(sheets)), (Grid{{"sheet2"}}));
}

TEST(xlsx_package, WorkbookFoundThroughPackageRelationshipsAtAnyPath) {
    // Absolute and relative targets, "..", and part names in another case than the zip entries.
    const XlsxBuilder builder =
        XlsxBuilder::bare()
            .part("_rels/.rels", relationships({relationship("r9", "officeDocument", "/Book/Main.xml")}))
            .part("book/main.xml", workbook_with_sheets(R"(<sheet name="S" sheetId="1" r:id="a"/>)"))
            .part("Book/_rels/Main.xml.rels", relationships({relationship("a", "worksheet", "/data/./first.xml"),
                                                             relationship("b", "sharedStrings", "../strings/all.xml")}))
            .part("data/first.xml", decl + "<worksheet xmlns=\"" + main_ns +
                                        "\"><sheetData><row><c t=\"s\"><v>0</v></c></row></sheetData></worksheet>")
            .part("strings/all.xml", decl + "<sst xmlns=\"" + main_ns + "\"><si><t>found</t></si></sst>");
    // The package relationships name /Book/Main.xml while the entry is book/main.xml; its
    // relationships are found beside it under _rels, ../strings/all.xml climbs from Book to
    // strings, and the cell without r lands in A1 and reads shared string 0.
    EXPECT_EQ(read_grid(builder), (Grid{{"found"}}));
}

TEST(xlsx_package, StrictNamespacesAreRead) {
    const std::string strict_main = "http://purl.oclc.org/ooxml/spreadsheetml/main";
    const std::string strict_rel = "http://purl.oclc.org/ooxml/officeDocument/relationships";
    // Strict relationship types are built with a slash before the type, as rel_type supplies for
    // the transitional ones.
    const auto strict_relationship = [&](const std::string& id, const std::string& type, const std::string& target) {
        return "<Relationship Id=\"" + id + "\" Type=\"" + strict_rel + "/" + type + "\" Target=\"" + target + "\"/>";
    };
    const XlsxBuilder builder =
        XlsxBuilder()
            .part("_rels/.rels", relationships({strict_relationship("rId1", "officeDocument", "xl/workbook.xml")}))
            .part("xl/workbook.xml", decl + "<workbook xmlns=\"" + strict_main + "\" xmlns:r=\"" + strict_rel +
                                         "\"><workbookPr date1904=\"true\"/><sheets><sheet name=\"S\" sheetId=\"1\" "
                                         "r:id=\"rId1\"/></sheets></workbook>")
            .part("xl/_rels/workbook.xml.rels",
                  relationships({strict_relationship("rId1", "worksheet", "worksheets/sheet1.xml"),
                                 strict_relationship("rId2", "sharedStrings", "sharedStrings.xml"),
                                 strict_relationship("rId3", "styles", "styles.xml")}))
            .part("xl/sharedStrings.xml", decl + "<sst xmlns=\"" + strict_main + "\"><si><t>严格</t></si></sst>")
            .part("xl/styles.xml", decl + "<styleSheet xmlns=\"" + strict_main +
                                       "\"><cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs></styleSheet>")
            .part("xl/worksheets/sheet1.xml",
                  decl + "<worksheet xmlns=\"" + strict_main +
                      "\"><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" s=\"1\"><v>0</v></c>"
                      "</row></sheetData></worksheet>");
    // Under the 1904 date system that workbookPr turns on, B1's serial 0 with style 1, which
    // points at built-in number format 14, reads as 1 January 1904; A1 takes shared string 0.
    EXPECT_EQ(read_grid(builder), (Grid{{"严格", "1904-01-01"}}));
}

// Excel 2007's beta releases wrote SpreadsheetML under namespaces of their own.
TEST(xlsx_package, Excel2007BetaNamespacesAreUnsupported) {
    for (const std::string beta_ns :
         {"http://schemas.microsoft.com/office/excel/2006/2", "http://schemas.microsoft.com/office/excel/2006/main",
          "http://schemas.openxmlformats.org/spreadsheetml/2006/5/main"}) {
        // Failures report which namespace was being tried.
        SCOPED_TRACE(beta_ns);
        const XlsxBuilder builder =
            XlsxBuilder()
                .part("xl/workbook.xml", decl + "<workbook xmlns=\"" + beta_ns + "\" xmlns:r=\"" + rel_ns +
                                             "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"
                                             "</workbook>")
                .part("xl/worksheets/sheet1.xml",
                      decl + "<worksheet xmlns=\"" + beta_ns +
                          "\"><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData></worksheet>");
        try {
            read_table(builder.bytes());
            // ADD_FAILURE, unlike FAIL, lets the loop go on to the remaining namespaces.
            ADD_FAILURE() << "no error";
        } catch (const workbook::Error& error) {
            EXPECT_EQ(error.kind(), ErrorKind::unsupported) << error.message();
            EXPECT_NE(error.cause().find("Excel 2007"), std::string::npos) << error.cause();
            ASSERT_FALSE(error.trace().empty());
            // The refusal comes at the workbook part, before any worksheet is read.
            EXPECT_EQ(error.trace().back(), "part xl/workbook.xml");
        }
    }
}

TEST(xlsx_package, OddNamespacePrefixesAreRead) {
    const XlsxBuilder builder =
        XlsxBuilder()
            .part("xl/workbook.xml", decl + "<wb:workbook xmlns:wb=\"" + main_ns + "\" xmlns:rel=\"" + rel_ns +
                                         "\"><wb:sheets><wb:sheet name=\"S\" sheetId=\"1\" rel:id=\"rId1\"/>"
                                         "</wb:sheets></wb:workbook>")
            .part("xl/worksheets/sheet1.xml",
                  decl + "<ss:worksheet xmlns:ss=\"" + main_ns +
                      "\"><ss:dimension ref=\"A1\"/><ss:sheetData><ss:row r=\"2\"><ss:c r=\"B2\" t=\"inlineStr\">"
                      "<ss:is><ss:t>前缀</ss:t></ss:is></ss:c></ss:row></ss:sheetData></ss:worksheet>")
            .part("xl/sharedStrings.xml",
                  decl + "<q:sst xmlns:q=\"" + main_ns + "\"><q:si><q:t>x</q:t></q:si></q:sst>");
    // Prefixes are resolved through their namespace declarations, not by their spelling; the
    // dimension claims only A1, yet B2 is read and the grid grows to two by two.
    EXPECT_EQ(read_grid(builder), (Grid{{"", ""}, {"", "前缀"}}));
}

TEST(xlsx_package, WrongOrMissingDimensionChangesNothing) {
    const std::string rows = R"(<sheetData><row r="3"><c r="C3"><v>1</v></c></row></sheetData>)";
    for (const std::string dimension : {"", R"(<dimension ref="A1"/>)", R"(<dimension ref="A1:Z99"/>)"}) {
        const XlsxBuilder builder =
            XlsxBuilder().part("xl/worksheets/sheet1.xml",
                               decl + "<worksheet xmlns=\"" + main_ns + "\">" + dimension + rows + "</worksheet>");
        // With no dimension, one too small or one too large, the grid is sized by the cells alone:
        // C3 makes three by three.
        EXPECT_EQ(read_grid(builder), (Grid{{"", "", ""}, {"", "", ""}, {"", "", "1"}})) << dimension;
    }
}

// Parts up to a size are inflated on the reading thread, larger ones ahead of it
// on another: the worksheet and the shared strings read the same on either side.
TEST(xlsx_package, PartsJustBelowAndAboveTheOnDemandLimitReadTheSame) {
    constexpr std::size_t limit = workbook::xlsx::on_demand_part_limit;
    // The first item holds a comma and quotes, the second leading and trailing spaces that
    // xml:space="preserve" keeps.
    const std::string items = "<si><t>甲, \"乙\"</t></si><si><t xml:space=\"preserve\"> 丙 </t></si>";
    std::string rows;
    Grid expected;
    // Each row's markup stays under 90 bytes, so the rows end at least 2000 bytes short of the
    // limit, leaving room for the head, the tail and padding.
    for (int r = 1; r * 90 < static_cast<int>(limit) - 2000; ++r) {
        const std::string n = std::to_string(r);
        rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + "</v></c><c r=\"B" + n + "\" t=\"s\"><v>" +
                std::to_string(r % 2) + "</v></c></row>";
        // Odd rows index item 1, whose spaces are kept; even rows index item 0.
        expected.push_back({n, r % 2 == 0 ? "甲, \"乙\"" : " 丙 "});
    }
    // White space where the parts allow it brings them to the size wanted.
    const auto sized = [](const std::string& head, const std::string& tail, std::size_t size) {
        EXPECT_LT(head.size() + tail.size(), size);
        // The padding goes between the last row or item and the closing tags, where white space
        // does not change the content.
        return head + std::string(size - head.size() - tail.size(), ' ') + tail;
    };
    // Sizes from one byte below the limit to 4 KiB above it fall on both sides of the switch
    // between the two ways of inflating.
    for (const std::size_t size : {limit - 1, limit, limit + 1, limit + 4096}) {
        const std::string sheet =
            sized(decl + "<worksheet xmlns=\"" + main_ns + "\"><sheetData>" + rows, "</sheetData></worksheet>", size);
        const std::string strings =
            sized(decl + "<sst xmlns=\"" + main_ns + "\" count=\"2\" uniqueCount=\"2\">" + items, "</sst>", size);
        ASSERT_EQ(sheet.size(), size);
        ASSERT_EQ(strings.size(), size);
        const XlsxBuilder builder =
            XlsxBuilder().part("xl/worksheets/sheet1.xml", sheet).part("xl/sharedStrings.xml", strings);
        // EXPECT_TRUE on the comparison reports only the size on failure, not two grids of
        // thousands of rows.
        EXPECT_TRUE(read_grid(builder) == expected) << "parts of " << size << " bytes";
    }
}

TEST(xlsx_package, LoneFarCellKeepsMemorySmall) {
    // XFD1048576 is the last cell a sheet can have.
    const XlsxBuilder builder = XlsxBuilder().sheet_data(R"(<row r="1048576"><c r="XFD1048576"><v>7</v></c></row>)");
    const workbook::Table table = read_table(builder.bytes());
    EXPECT_EQ(table.row_count(), 1048576U);
    EXPECT_EQ(table.column_count(), 16384U);
    // The table reports the full extent but stays under 4 KiB, so the empty rows and columns
    // before the cell take no memory.
    EXPECT_LT(table.memory_bytes(), 4096U);
    EXPECT_TRUE(table.cells_of_row(0).empty());
    // Row and column indexes are zero-based: row 1048576 is index 1048575 and column XFD is index
    // 16383.
    const std::vector<workbook::CellRef> last = table.cells_of_row(1048575);
    ASSERT_EQ(last.size(), 1U);
    EXPECT_EQ(last[0].column, 16383U);
    EXPECT_EQ(last[0].text, "7");
}

TEST(xlsx_package, SharedStringsAreChargedNotTheirClaimedCount) {
    // A count of a billion allocates nothing...
    const XlsxBuilder claims =
        XlsxBuilder()
            .part("xl/sharedStrings.xml",
                  decl + "<sst xmlns=\"" + main_ns +
                      "\" count=\"1000000000\" uniqueCount=\"1000000000\"><si><t>a</t></si></sst>")
            .sheet_data(R"(<row><c t="s"><v>0</v></c></row>)");
    // A 1 MiB budget reads this package, so the claimed count of a billion reserves nothing
    // against it.
    EXPECT_EQ(test_support::table_grid(read_table(claims.bytes(), 1U << 20U)), (Grid{{"a"}}));

    // ...while strings that are really there count against the budget.
    std::string items;
    // 2000 items of about 1004 characters each make some 2 MB of text, above the 1 MiB budget
    // given to this read.
    for (int i = 0; i < 2000; ++i) {
        items += "<si><t>" + std::string(1000, 'x') + std::to_string(i) + "</t></si>";
    }
    const XlsxBuilder large = XlsxBuilder().shared_strings(items).sheet_data(R"(<row><c t="s"><v>0</v></c></row>)");
    try {
        read_table(large.bytes(), 1U << 20U);
        FAIL() << "expected the too large error";
    } catch (const workbook::Error& error) {
        // The strings are well-formed, so too_large is expected from their cost alone.
        EXPECT_EQ(error.kind(), ErrorKind::too_large);
    }
}

// ---- refusals --------------------------------------------------------------------

struct RefusalCase {
    std::string name;
    // Built when the case runs, so each case gets its own bytes.
    std::function<std::string()> package;
    ErrorKind kind;
    std::string trace_part;  // a piece of the trace that must be there ("" for none)
};

// Lets gtest print a case by its name.
std::ostream& operator<<(std::ostream& out, const RefusalCase& c) {
    return out << c.name;
}

class XlsxRefusals : public testing::TestWithParam<RefusalCase> {};

TEST_P(XlsxRefusals, GiveTheirErrorKindAndWhere) {
    const RefusalCase& c = GetParam();
    try {
        read_table(c.package());
        FAIL() << "no error";
    } catch (const workbook::Error& error) {
        EXPECT_EQ(error.kind(), c.kind) << error.message();
        // Every refusal must carry a cause besides its kind.
        EXPECT_FALSE(error.cause().empty());
        std::string trace;
        for (const std::string& where : error.trace()) {
            trace += where + " | ";
        }
        // The trace entries are joined with " | " so that trace_part can span two entries; an
        // empty trace_part is found in any trace.
        EXPECT_NE(trace.find(c.trace_part), std::string::npos) << trace;
    }
}

// Wraps rows in the builder's worksheet; the refusal cases expect errors from it to name the part
// xl/worksheets/sheet1.xml.
std::string sheet_with(std::string_view rows) {
    return XlsxBuilder().sheet_data(rows).bytes();
}

// Replaces the whole worksheet part, for cases that need their own prolog or DOCTYPE.
std::string sheet_part(std::string_view xml) {
    return XlsxBuilder().part("xl/worksheets/sheet1.xml", std::string(xml)).bytes();
}

const std::string sheet_part_name = "part xl/worksheets/sheet1.xml";

// Each trace_part shows where the error must point: a cell for bad references and values, a row or
// the part where a reference is derived by counting on past the last column or row, as after XFD1
// or row 1048576, and the part for XML that cannot be read.
INSTANTIATE_TEST_SUITE_P(
    xlsx_refusals, XlsxRefusals,
    testing::Values(
        RefusalCase{"ods_package",
                    [] {
                        // A package with an OpenDocument mimetype and content is refused as
                        // unsupported rather than as not a workbook.
                        return XlsxBuilder::bare()
                            .part("mimetype", "application/vnd.oasis.opendocument.spreadsheet")
                            .part("content.xml", "<office:document-content/>")
                            .part("META-INF/manifest.xml", "<manifest/>")
                            .bytes();
                    },
                    ErrorKind::unsupported, ""},
        RefusalCase{"xlsb_package",
                    [] {
                        // The workbook part is removed and the content types and package
                        // relationships point at a binary workbook part instead, which must be
                        // refused as unsupported.
                        return XlsxBuilder()
                            .remove("xl/workbook.xml")
                            .part("[Content_Types].xml",
                                  R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
                                  R"(<Override PartName="/xl/workbook.bin" ContentType=")"
                                  R"(application/vnd.ms-excel.sheet.binary.macroEnabled.main"/></Types>)")
                            .part("_rels/.rels",
                                  relationships({relationship("rId1", "officeDocument", "xl/workbook.bin")}))
                            .part("xl/workbook.bin", std::string("\x83\x01\x00\x84\x01", 5))
                            .bytes();
                    },
                    ErrorKind::unsupported, ""},
        RefusalCase{"zip_without_workbook", [] { return XlsxBuilder::bare().part("readme.txt", "hello").bytes(); },
                    ErrorKind::not_workbook, ""},
        RefusalCase{"word_document",
                    [] {
                        // A package whose office document is a word-processing document is not a
                        // workbook.
                        return XlsxBuilder::bare()
                            .part("[Content_Types].xml",
                                  R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
                                  R"(<Override PartName="/word/document.xml" ContentType="application/)"
                                  R"(vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>)")
                            .part("_rels/.rels",
                                  relationships({relationship("rId1", "officeDocument", "word/document.xml")}))
                            .part("word/document.xml", "<w:document xmlns:w=\"urn:w\"/>")
                            .bytes();
                    },
                    ErrorKind::not_workbook, ""},
        RefusalCase{"only_a_chart_sheet",
                    [] { return sheets_in_tab_order(R"(<sheet name="Chart" sheetId="1" r:id="rId2"/>)").bytes(); },
                    ErrorKind::damaged, "no worksheet | part xl/workbook.xml"},
        RefusalCase{"workbook_without_relationships",
                    [] { return XlsxBuilder().remove("xl/_rels/workbook.xml.rels").bytes(); }, ErrorKind::damaged,
                    "xl/_rels/workbook.xml.rels"},
        RefusalCase{"worksheet_part_missing", [] { return XlsxBuilder().remove("xl/worksheets/sheet1.xml").bytes(); },
                    ErrorKind::damaged, sheet_part_name},
        RefusalCase{"package_relationships_missing", [] { return XlsxBuilder().remove("_rels/.rels").bytes(); },
                    ErrorKind::damaged, "_rels/.rels"},
        RefusalCase{"truncated_package",
                    [] {
                        const std::string whole = XlsxBuilder().sheet_data(R"(<row><c><v>1</v></c></row>)").bytes();
                        // Cutting the package in half leaves the zip unreadable; the trace must
                        // mention the zip.
                        return whole.substr(0, whole.size() / 2);
                    },
                    ErrorKind::damaged, "zip"},
        RefusalCase{"malformed_xml", [] { return sheet_with(R"(<row r="1"><c r="A1"><v>1</v></row>)"); },
                    ErrorKind::damaged, sheet_part_name},
        RefusalCase{"malformed_shared_strings",
                    [] { return XlsxBuilder().shared_strings("<si><t>a</si>").sheet_data("").bytes(); },
                    ErrorKind::damaged, "part xl/sharedStrings.xml"},
        RefusalCase{"column_past_xfd", [] { return sheet_with(R"(<row r="1"><c r="XFE1"><v>1</v></c></row>)"); },
                    ErrorKind::damaged, "cell r=\"XFE1\""},
        RefusalCase{"row_past_1048576",
                    [] { return sheet_with(R"(<row r="1048577"><c r="A1048577"><v>1</v></c></row>)"); },
                    ErrorKind::damaged, "row r=\"1048577\""},
        RefusalCase{"cell_reference_past_1048576",
                    [] { return sheet_with(R"(<row><c r="A1048577"><v>1</v></c></row>)"); }, ErrorKind::damaged,
                    "cell r=\"A1048577\""},
        RefusalCase{"row_zero", [] { return sheet_with(R"(<row r="0"><c><v>1</v></c></row>)"); }, ErrorKind::damaged,
                    "row r=\"0\""},
        RefusalCase{"malformed_reference", [] { return sheet_with(R"(<row><c r="1A"><v>1</v></c></row>)"); },
                    ErrorKind::damaged, "cell r=\"1A\""},
        RefusalCase{"cells_without_reference_past_xfd",
                    [] { return sheet_with(R"(<row><c r="XFD1"><v>1</v></c><c><v>2</v></c></row>)"); },
                    ErrorKind::damaged, "row 1"},
        RefusalCase{"rows_without_reference_past_the_last",
                    [] { return sheet_with(R"(<row r="1048576"/><row><c><v>1</v></c></row>)"); }, ErrorKind::damaged,
                    sheet_part_name},
        RefusalCase{"shared_string_index_out_of_range",
                    [] {
                        // Index 1 is past the only item, index 0; the trace names the cell as B7.
                        return XlsxBuilder()
                            .shared_strings("<si><t>a</t></si>")
                            .sheet_data(R"(<row r="7"><c r="B7" t="s"><v>1</v></c></row>)")
                            .bytes();
                    },
                    ErrorKind::damaged, "cell B7"},
        RefusalCase{"shared_string_without_table",
                    [] { return sheet_with(R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>)"); }, ErrorKind::damaged,
                    "cell A1"},
        RefusalCase{"number_that_is_no_number",
                    [] { return sheet_with(R"(<row r="2"><c r="C2"><v>12abc</v></c></row>)"); }, ErrorKind::damaged,
                    "cell C2"},
        RefusalCase{"unknown_cell_type", [] { return sheet_with(R"(<row r="1"><c r="A1" t="zz"><v>1</v></c></row>)"); },
                    ErrorKind::damaged, "cell A1"},
        RefusalCase{"bad_iso_date",
                    [] { return sheet_with(R"(<row r="1"><c r="A1" t="d"><v>2023-02-30</v></c></row>)"); },
                    ErrorKind::damaged, "cell A1"},
        RefusalCase{"doctype_with_entities",
                    [] {
                        // A DOCTYPE declaring entities is refused as damaged even though these
                        // entities are internal.
                        return sheet_part(R"(<?xml version="1.0"?><!DOCTYPE lolz [<!ENTITY lol "lol">)"
                                          R"(<!ENTITY lol2 "&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;">]>)"
                                          "<worksheet xmlns=\"" +
                                          main_ns +
                                          "\"><sheetData><row><c t=\"inlineStr\"><is><t>&lol2;</t></is></c></row>"
                                          "</sheetData></worksheet>");
                    },
                    ErrorKind::damaged, sheet_part_name},
        RefusalCase{"external_entity",
                    [] {
                        // An entity with a SYSTEM identifier in the shared strings part makes the
                        // read fail as damaged, with that part in the trace.
                        return XlsxBuilder()
                            .part("xl/sharedStrings.xml",
                                  R"(<?xml version="1.0"?><!DOCTYPE sst [<!ENTITY e SYSTEM "file:///etc/passwd">]>)"
                                  "<sst xmlns=\"" +
                                      main_ns + "\"><si><t>&e;</t></si></sst>")
                            .sheet_data(R"(<row><c t="s"><v>0</v></c></row>)")
                            .bytes();
                    },
                    ErrorKind::damaged, "part xl/sharedStrings.xml"}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

TEST(xlsx_package, ParseErrorsSayLineAndColumn) {
    try {
        read_table(sheet_part(decl + "\n<worksheet xmlns=\"" + main_ns + "\">\n<sheetData><row></sheetData>"));
        FAIL() << "no error";
    } catch (const workbook::Error& error) {
        ASSERT_EQ(error.trace().size(), 2U);
        EXPECT_NE(error.trace()[0].find("line 3, column"), std::string::npos) << error.trace()[0];
        EXPECT_EQ(error.trace()[1], sheet_part_name);
    }
}

TEST(xlsx_package, CellErrorsNameTheCellThenThePositionThenThePart) {
    try {
        // A boolean cell whose value is maybe fails; the trace goes from the cell through its line
        // and column in the part to the part itself, three entries.
        read_table(sheet_with(R"(<row r="7"><c r="B7" t="b"><v>maybe</v></c></row>)"));
        FAIL() << "no error";
    } catch (const workbook::Error& error) {
        ASSERT_EQ(error.trace().size(), 3U);
        EXPECT_EQ(error.trace()[0], "cell B7");
        EXPECT_TRUE(error.trace()[1].starts_with("line ")) << error.trace()[1];
        EXPECT_EQ(error.trace()[2], sheet_part_name);
    }
}

}  // namespace

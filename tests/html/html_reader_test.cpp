// Web pages named .xls: each rule of reading their tables, as a table of cases
// with the CSV that each page must give.
#include <gtest/gtest.h>

#include <string>

#include "html/html_cases.hpp"
#include "support/text_encodings.hpp"

namespace {

using html_test::expect_cases;
using html_test::page;
using html_test::PageCase;
using html_test::table;
using test_support::gb18030;
using workbook::ErrorKind;

// expect_cases reads each page twice, by the fast reading and by the parser alone, so every
// encoding rule below must give the same CSV both ways. The expected CSV is always UTF-8, so a
// case passes only if the reader turned the page's bytes into the right characters. A byte order
// mark outranks a meta that names another charset. A page whose bytes do not fit its declared
// charset keeps its readable part and shows replacement characters for the rest.
TEST(html_reader, Encodings) {
    const PageCase cases[] = {
        {"utf8_without_declaration", page(table("姓名|€")), "姓名,€\n"},
        {"utf8_bom_over_meta", "\xEF\xBB\xBF" + page(table("姓名"), "<meta charset=gbk>"), "姓名\n"},
        {"utf16le_bom", test_support::utf16_with_bom(page(table("姓名|😀"))), "姓名,😀\n"},
        {"big5", page(table("\xA4\xA4\xA4\xE5"), "<meta charset=big5>"), "中文\n"},
        {"windows_1252", page(table("caf\xE9"), "<meta charset=iso-8859-1>"), "café\n"},
        {"meta_utf16_on_ascii_bytes_is_utf8", page(table("姓名"), "<meta charset=utf-16>"), "姓名\n"},
        {"charset_that_lies_shows_replacement", page(table("a\xD5\xCB"), "<meta charset=utf-8>"),
         "a\xEF\xBF\xBD\xEF\xBF\xBD\n"},
    };
    expect_cases(cases);

    // Five thousand spaces of style push the meta far into the head, so the charset must still be
    // found after a long run of other markup.
    const std::string long_style = "<style>" + std::string(5000, ' ') + ".x{color:red}</style>";
    // Each page is built in UTF-8 and passed through gb18030 before it is read. The charset may
    // come from a meta, from an http-equiv content string, or from no declaration at all. A meta
    // inside a comment does not count, and a '>' inside a quoted attribute must not end the tag
    // early and hide the meta that follows.
    const PageCase gb18030_cases[] = {
        {"meta_charset_gbk", gb18030(page(table("账号|金额"), "<meta charset=\"gbk\">")), "账号,金额\n"},
        {"http_equiv_gb2312",
         gb18030(page(table("姓名"), "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">")),
         "姓名\n"},
        {"meta_after_long_styles", gb18030(page(table("姓名"), long_style + "<meta charset='x-gbk'>")), "姓名\n"},
        {"gbk_without_declaration", gb18030(page(table("姓名|部门"))), "姓名,部门\n"},
        {"meta_in_comment_ignored", gb18030(page(table("姓名"), "<!-- <meta charset=big5> -->")), "姓名\n"},
        {"gt_in_quoted_attribute_before_meta", gb18030(page(table("姓名"), "<link title='a>b'><meta charset=gbk>")),
         "姓名\n"},
    };
    expect_cases(gb18030_cases);
}

// Spanned cells stay empty in the CSV. For example, colspan=2 on a, then b, gives "a,,b". A
// rowspan of 0 reaches only to the end of its row group, and a larger rowspan also stops at its
// group or at the last row. A colspan of 0 or one that is no number counts as one, " 2px" counts
// as two, and 5000 is cut to 1000. In the overlap case, c takes three columns and d the fourth, so
// both rows are four wide. Rows shorter than the widest are padded with empty cells.
TEST(html_reader, SpansPlaceCellsByTheTableModel) {
    const PageCase cases[] = {
        {"colspan",
         page("<table><tr><td colspan=2>a</td><td>b</td></tr><tr><td>1</td><td>2</td><td>3</td></tr>"
              "</table>"),
         "a,,b\n1,2,3\n"},
        {"rowspan", page("<table><tr><td rowspan=2>a</td><td>b</td></tr><tr><td>c</td></tr></table>"), "a,b\n,c\n"},
        {"rowspan_and_colspan",
         page("<table><tr><td rowspan=2 colspan=2>a</td><td>b</td></tr><tr><td>c</td></tr>"
              "<tr><td>d</td><td>e</td><td>f</td></tr></table>"),
         "a,,b\n,,c\nd,e,f\n"},
        {"rowspan_zero_to_the_end_of_its_group",
         page("<table><tbody><tr><td rowspan=0>a</td><td>b</td></tr><tr><td>c</td></tr><tr><td>d</td></tr></tbody>"
              "<tbody><tr><td>e</td><td>f</td></tr></tbody></table>"),
         "a,b\n,c\n,d\ne,f\n"},
        {"rowspan_stops_at_its_group",
         page("<table><thead><tr><td rowspan=5>a</td><td>b</td></tr></thead>"
              "<tbody><tr><td>c</td><td>d</td></tr></tbody></table>"),
         "a,b\nc,d\n"},
        {"rowspan_past_the_last_row_adds_no_rows", page("<table><tr><td rowspan=9>a</td></tr></table>" + table("b")),
         "a\nb\n"},
        {"colspan_zero_and_junk_are_one",
         page("<table><tr><td colspan=0>a</td><td colspan=x>b</td><td colspan=' 2px'>c</td><td>d</td></tr></table>"),
         "a,b,c,,d\n"},
        {"colspan_clamped_to_1000", page("<table><tr><td colspan=5000>a</td><td>b</td></tr></table>"),
         "a" + std::string(1000, ',') + "b\n"},
        {"rowspan_overlaps_colspan",
         page("<table><tr><td>a</td><td rowspan=2>b</td></tr><tr><td colspan=3>c</td><td>d</td></tr></table>"),
         "a,b,,\nc,,,d\n"},
        {"width_is_the_widest_row", page(table("a~b|c|d~e")), "a,,\nb,c,d\ne,,\n"},
    };
    expect_cases(cases);
}

// Runs of whitespace become one space and are trimmed at the cell's ends. Each br and each block
// element starts a new line, and those lines make the CSV quote the cell. Entities are decoded.
// The x:num, x:str and mso-number-format hints are never applied, so 00123 keeps its zeros and the
// eighteen-digit number stays as written. Text in pre is collapsed like any other text.
TEST(html_reader, TextAsShown) {
    const PageCase cases[] = {
        {"whitespace_collapsed_and_trimmed", page(table("  a \t\r\n  b  ")), "a b\n"},
        {"br_is_a_line_break", page(table("a<br>b<BR/>c")), "\"a\nb\nc\"\n"},
        {"spaces_around_br_go", page(table(" a <br> b ")), "\"a\nb\"\n"},
        {"two_br_leave_an_empty_line", page(table("a<br><br>b")), "\"a\n\nb\"\n"},
        {"br_that_ends_a_cell_opens_no_line", page(table("a<br>")), "a\n"},
        {"nbsp_is_a_space", page(table("&nbsp;|a&nbsp;&nbsp;b|&nbsp; x &nbsp;")), ",a b,x\n"},
        {"entities", page(table("&amp;&lt;&gt;&quot;&#20013;&#x6587;&copy;")), "\"&<>\"\"中文©\"\n"},
        {"inline_markup", page(table("<b>粗</b><i>体</i> <span style='x'>字</span>")), "粗体 字\n"},
        {"blocks_on_lines_of_their_own", page(table("<p>one</p><p>two</p><div>three</div>")), "\"one\ntwo\nthree\"\n"},
        {"never_reinterpreted",
         page("<table><tr><td x:num>00123</td><td x:str style='mso-number-format:\"\\@\"'>1,234.50</td>"
              "<td>2024/1/5</td><td>622202123456789012</td><td x:num=\"1E5\">1E5</td></tr></table>"),
         "00123,\"1,234.50\",2024/1/5,622202123456789012,1E5\n"},
        {"th_cells", page("<table><tr><th>名称</th><th>数量</th></tr><tr><td>a</td><td>1</td></tr></table>"),
         "名称,数量\na,1\n"},
        {"pre_is_collapsed_too", page(table("<pre>a   b</pre>")), "a b\n"},
    };
    expect_cases(cases);
}

// Only table cells give rows, and all tables are joined in document order into one grid as wide as
// the widest. That is why "c~d" after "a|b" gives "c," and "d,". Row groups keep the order they
// are written in, so the tfoot rows come first here. A nested table becomes part of its cell's
// text: its rows go on lines, its cells are joined by spaces, and its empty cells add nothing. A
// caption gives no row, and an empty row between data rows is kept.
TEST(html_reader, WhichRowsAreData) {
    const PageCase cases[] = {
        {"text_outside_tables_left_out", page("<h1>报表</h1><p>打印于 2024-01-05</p>" + table("a|b") + "<p>完</p>"),
         "a,b\n"},
        {"tables_in_document_order", page(table("a|b") + "<p>x</p>" + table("c~d")), "a,b\nc,\nd,\n"},
        {"row_groups_in_document_order",
         page("<table><tfoot><tr><td>合计</td></tr></tfoot><thead><tr><td>头</td></tr></thead>"
              "<tbody><tr><td>1</td></tr></tbody></table>"),
         "合计\n头\n1\n"},
        {"nested_table_is_the_cell_text",
         page("<table><tr><td>a</td><td>x" + table("1|2~3|4") + "y</td></tr><tr><td>b</td></tr></table>"),
         "a,\"x\n1 2\n3 4\ny\"\nb,\n"},
        {"nested_empty_cells_add_no_spaces", page("<table><tr><td>" + table("|1||2~|~3") + "</td></tr></table>"),
         "\"1 2\n3\"\n"},
        {"twice_nested", page("<table><tr><td>" + table("a|" + table("b|c")) + "</td></tr></table>"), "a b c\n"},
        {"caption_is_no_row", page("<table><caption>标题</caption><tr><td>a</td></tr></table>"), "a\n"},
        {"empty_rows_kept_between", page(table("a~ ~b")), "a\n\nb\n"},
    };
    expect_cases(cases);
}

TEST(html_reader, MarkupAsABrowserReadsIt) {
    std::string attributes;  // far more than any export writes on one element
    // Builds a0="0" through a999="999" on one span; the cell must still read as a, with b and c in
    // their places.
    for (int i = 0; i < 1000; ++i) {
        attributes += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    }
    // Missing end tags are implied, and stray end tags are dropped. Script, style and comments,
    // conditional ones included, never give text. In XHTML, a self-closing td is an empty cell.
    // Text written directly in a table, outside any cell, is moved out before the table, so it
    // never reaches the CSV.
    const PageCase cases[] = {
        {"implied_end_tags", page("<table><tr><td>a<td>b<tr><td>c</table>"), "a,b\nc,\n"},
        {"upper_case_and_no_tbody", "<HTML><BODY><TABLE><TR><TD>A</TD><TD>b</TD></TR></TABLE></BODY></HTML>", "A,b\n"},
        {"stray_end_tags", page("<table></td><tr><td>a</p></td></span><td>b</td></tr></tr></table></div>"), "a,b\n"},
        {"no_html_or_body", "<table><tr><td>a</td></tr></table>", "a\n"},
        {"script_and_style_never_text",
         page("<table><tr><td>a<script>var x = '<td>no</td>';</script><style>td{}</style>b</td></tr></table>"), "ab\n"},
        {"comments_never_text", page(table("a<!-- hidden -->b<!--[if gte mso 9]>c<![endif]-->")), "ab\n"},
        {"excel_conditional_xml_block",
         page(table("a"),
              "<!--[if gte mso 9]><xml><x:ExcelWorkbook><x:ExcelWorksheets><x:ExcelWorksheet>"
              "<x:Name>Sheet1</x:Name></x:ExcelWorksheet></x:ExcelWorksheets></x:ExcelWorkbook></xml>"
              "<![endif]-->"),
         "a\n"},
        {"xhtml",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 "
         "Strict//EN\" \"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">\n<html "
         "xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>t</title></head><body><table><tbody><tr>"
         "<td>a<br/>b</td><td/><td>c</td></tr></tbody></table></body></html>",
         "\"a\nb\",,c\n"},
        {"cell_text_outside_cells_is_moved_before_the_table", page("<table>前<tr><td>a</td></tr></table>"), "a\n"},
        {"an_element_with_a_thousand_attributes", page(table("<span" + attributes + ">a</span>|b~c")), "a,b\nc,\n"},
    };
    expect_cases(cases);
}

TEST(html_reader, SheetIsNamedAfterTheTitle) {
    // The title gives the sheet name, with whitespace collapsed and trimmed and entities decoded.
    EXPECT_EQ(html_test::sheet_names(page(table("a"), "<title>  2024 年\n报表 &amp; 汇总 </title>")),
              std::vector<std::string>{"2024 年 报表 & 汇总"});
    // A page without a title falls back to the name Sheet1.
    EXPECT_EQ(html_test::sheet_names(page(table("a"))), std::vector<std::string>{"Sheet1"});
    // A page has just one sheet, so choosing index 1 together with its title reads it.
    EXPECT_EQ(test_support::table_csv(
                  html_test::read_page(page(table("a"), "<title>报表</title>"), workbook::SheetChoice{1, "报表"})),
              "a\n");
    // Asking for a second sheet must throw no_such_sheet.
    try {
        html_test::read_page(page(table("a")), workbook::SheetChoice{2, {}});
        ADD_FAILURE() << "a second sheet was read";
    } catch (const workbook::Error& error) {
        EXPECT_EQ(error.kind(), ErrorKind::no_such_sheet);
    }

    // The title is found after the charset from the meta has been applied to the GB18030 bytes.
    EXPECT_EQ(html_test::sheet_names(gb18030(page(table("a"), "<meta charset=gbk><title>报表</title>"))),
              std::vector<std::string>{"报表"});
}

TEST(html_reader, SaysWhatTheFileWas) {
    std::string found;
    // found is filled with a description of what was read: the file kind and the encoding that was
    // found.
    html_test::read_page(gb18030(page(table("a"), "<meta charset=gbk>")), {}, &found);
    EXPECT_EQ(found, "网页（HTML，GB18030 编码）");
}

TEST(html_reader, PageWithoutTableIsNoWorkbook) {
    try {
        // A page with no table is refused as not_workbook, and the error's cause must carry the
        // page's own text.
        html_test::read_page(page("<p>没有表格</p>"));
        ADD_FAILURE() << "a page without a table was read";
    } catch (const workbook::Error& error) {
        EXPECT_EQ(error.kind(), ErrorKind::not_workbook);
        EXPECT_NE(error.cause().find("没有表格"), std::string::npos) << error.cause();
    }
}

TEST(html_reader, HostilePagesConvertOrAreTooLarge) {
    // Nesting deeper than any export is refused before the parser, whose work grows with the depth.
    for (const std::string_view tag : {"<div>", "<b>", "<span><table><tr><td>"}) {
        std::string deep;
        // Each tag repeated a hundred thousand times leaves that many elements open; every such
        // page must be refused as damaged.
        for (int i = 0; i < 100000; ++i) {
            deep += tag;
        }
        try {
            html_test::read_page(page(table("a|" + deep + "b")));
            ADD_FAILURE() << tag << " nested 100000 deep was read";
        } catch (const workbook::Error& error) {
            EXPECT_EQ(error.kind(), ErrorKind::damaged) << error.message();
        }
    }
    // Deep, but not too deep; the end tags that close what is open keep the count down.
    std::string nested;
    // Three hundred rounds of table, row, cell and div leave about twelve hundred elements open.
    // That is deep enough to matter but must still read, giving the innermost x as the only text.
    for (int i = 0; i < 300; ++i) {
        nested += "<table><tr><td><div>";
    }
    std::string closed;
    // Five thousand b and span pairs make twenty thousand tags. Each pair closes at once, so the
    // open depth stays small, and the cell holds five thousand x's.
    for (int i = 0; i < 5000; ++i) {
        closed += "<b><span>x</span></b>";
    }
    EXPECT_EQ(test_support::table_csv(html_test::read_page(page(nested + "x"))), "x\n");
    EXPECT_EQ(test_support::table_csv(html_test::read_page(page(table("a|" + closed)))),
              "a," + std::string(5000, 'x') + "\n");

    // Every cell spanning the most the model allows: the columns run out.
    std::string spans = "<table>";
    // Each row asks for ten cells of a thousand columns, so it is ten thousand wide. Each rowspan
    // of 65534 carries those cells down into every later row, which pushes each new row right of
    // the ones above. The fiftieth row would start near column 490000, so reading must stop as
    // too_large.
    for (int row = 0; row < 50; ++row) {
        spans += "<tr>";
        for (int cell = 0; cell < 10; ++cell) {
            spans += "<td colspan=1000 rowspan=65534>v</td>";
        }
    }
    try {
        html_test::read_page(page(spans + "</table>"));
        ADD_FAILURE() << "cells past the last column were read";
    } catch (const workbook::Error& error) {
        EXPECT_EQ(error.kind(), ErrorKind::too_large) << error.message();
    }

    // A page larger than what the parser's tree may take (a 24th of the budget); the
    // fast reading, which builds no tree, reads it.
    const std::string big = page(table(std::string(std::size_t{4} << 20U, 'x')));
    // A 48 MiB budget gives the parser's tree a 24th of it, 2 MiB, which is half of the 4 MiB
    // page.
    workbook::MemoryBudget small(std::size_t{48} << 20U);
    workbook::SheetRequest parser_alone{small};
    // Forcing the parser alone makes this read build the tree, which cannot fit in the budget.
    parser_alone.path.reading = workbook::PathChoice::Reading::reference;
    try {
        workbook::read_with(workbook::html::reader, workbook::Source::memory(html_test::bytes_of(big)), parser_alone);
        ADD_FAILURE() << "a page past the budget was read";
    } catch (const workbook::Error& error) {
        EXPECT_EQ(error.kind(), ErrorKind::too_large) << error.message();
    }
    // After the refused read, the budget must show nothing still in use.
    EXPECT_EQ(small.used(), 0U);
    // The same budget on the default path takes the fast reading, which must give all 4 MiB of x's
    // as one cell.
    const workbook::Table read =
        workbook::read_with(workbook::html::reader, workbook::Source::memory(html_test::bytes_of(big)), {small});
    EXPECT_EQ(test_support::table_csv(read), std::string(std::size_t{4} << 20U, 'x') + "\n");
}

}  // namespace

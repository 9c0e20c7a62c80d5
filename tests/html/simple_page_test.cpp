// The fast reading of a page against the HTML parser: where the fast reading
// takes a page, it must call the visitor exactly as the walk over the parser's
// tree does; the pages that exports are made of must be taken; the rest left.
#include "workbook/html/simple_page.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/html_events.hpp"
#include "support/table_csv.hpp"
#include "workbook/error.hpp"
#include "workbook/format_reader.hpp"
#include "workbook/html/html_document.hpp"
#include "workbook/html/html_reader.hpp"

namespace {

using test_support::EventRecorder;

// Where the fast reading takes the page, both walks are the same; returns whether it took it.
bool check_page(const std::string& page, const std::string& name) {
    // The page is walked twice, with pass_over_hidden off and then on. It counts as taken only if
    // the fast reading takes it under both settings and matches the parser each time. A page left
    // on the first pass returns at once and is never tried with the second setting.
    for (const bool pass_over_hidden : {false, true}) {
        // Each pass gets a fresh budget of 256 MiB (256 << 20 bytes). The next check expects
        // walk_both to have given back all it charged, so memory held after either walk shows as a
        // nonzero used().
        workbook::MemoryBudget budget(std::size_t{256} << 20U);
        const test_support::BothWalks walks = test_support::walk_both(page, budget, pass_over_hidden);
        EXPECT_EQ(budget.used(), 0U);
        // When the fast reading leaves a page, it must do so before calling the visitor at all.
        // Its recording is then empty, and a caller falling back to the parser has not seen half a
        // page of events.
        if (walks.left) {
            EXPECT_EQ(walks.fast, "") << name << ": calls made before leaving";
            return false;
        }
        // The two recordings are compared as whole strings; on a mismatch the page itself is
        // printed after the name, so the case can be replayed.
        EXPECT_EQ(walks.fast, walks.parser) << name << "\n" << page;
    }
    return true;
}

// Used only in failure messages, to show why and where the fast reading left a page. It gives
// "taken" when walk_simple_page returns nothing, and otherwise the reason followed by " at " and
// the byte offset.
std::string left_reason(const std::string& page) {
    EventRecorder recorder(false);
    // A 64 MiB budget, 64 << 20 bytes; only the fast walk runs here, and its events go to the
    // recorder and are thrown away.
    workbook::MemoryBudget budget(std::size_t{64} << 20U);
    const auto left = workbook::html::walk_simple_page(page, budget, recorder);
    return left ? left->reason + " at " + std::to_string(left->offset) : std::string("taken");
}

// The head of a spreadsheet saved as a web page. It has CRLF line ends, namespace attributes, a
// charset meta without quotes around its http-equiv value, a style block wrapped in a comment, and
// a conditional comment holding XML. It is kept apart from the body so that generated_page can put
// it ahead of its own tables.
constexpr std::string_view excel_head =
    "<html xmlns:o=\"urn:schemas-microsoft-com:office:office\"\r\n"
    "xmlns:x=\"urn:schemas-microsoft-com:office:excel\"\r\nxmlns=\"http://www.w3.org/TR/REC-html40\">\r\n"
    "<head>\r\n<meta http-equiv=Content-Type content=\"text/html; charset=gb2312\">\r\n"
    "<meta name=ProgId content=Excel.Sheet>\r\n<link rel=File-List href=\"Book1.files/filelist.xml\">\r\n"
    "<style id=\"Book1_1_Styles\">\r\n<!--table\r\n\t{mso-displayed-decimal-separator:\"\\.\";}\r\n"
    ".xl65\r\n\t{mso-number-format:\"\\@\";}\r\n-->\r\n</style>\r\n"
    "<!--[if gte mso 9]><xml>\r\n <x:ExcelWorkbook>\r\n  <x:ExcelWorksheets>\r\n   <x:ExcelWorksheet>\r\n"
    "    <x:Name>Sheet1</x:Name>\r\n   </x:ExcelWorksheet>\r\n  </x:ExcelWorksheets>\r\n"
    " </x:ExcelWorkbook>\r\n</xml><![endif]-->\r\n</head>\r\n\r\n";

// The matching body. It has unquoted attributes, x:num and x:str on cells, a valueless x:num, an
// &nbsp; inside text, a cell spanning two rows, and a hidden row between bracketed <![if ...]> and
// <![endif]> markers. As part of excel_html, the fast reading must take all of it.
constexpr std::string_view excel_body =
    "<body link=blue vlink=purple>\r\n<table x:str border=0 cellpadding=0 cellspacing=0 width=216 "
    "style='border-collapse:\r\n collapse;table-layout:fixed;width:162pt'>\r\n"
    " <col width=72 span=3 style='width:54pt'>\r\n"
    " <tr height=19 style='height:14.25pt'>\r\n"
    "  <td height=19 class=xl65 width=72 style='height:14.25pt;width:54pt'>账号</td>\r\n"
    "  <td class=xl65 width=72 style='width:54pt' x:num=\"1234.5\">1,234.50</td>\r\n"
    "  <td colspan=1 rowspan=2 class=xl65>跨&nbsp;两行</td>\r\n </tr>\r\n"
    " <tr height=19 style='height:14.25pt'>\r\n  <td height=19 style='height:14.25pt' x:str=\"'007\">'007</td>\r\n"
    "  <td align=right x:num>2</td>\r\n </tr>\r\n"
    " <![if supportMisalignedColumns]>\r\n <tr height=0 style='display:none'>\r\n"
    "  <td width=72 style='width:54pt'></td>\r\n </tr>\r\n <![endif]>\r\n</table>\r\n\r\n</body>\r\n\r\n</html>\r\n";

// Appends part times times; a count of zero or less gives an empty string. It builds the 300-deep
// run of <div> in left_pages.
std::string repeat(std::string_view part, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += part;
    }
    return out;
}

// The name goes into every failure message, so a failing case can be found in the long lists
// below.
struct PageCase {
    const char* name;
    std::string page;
};

// What exports and the pages of the reader's tests look like: all taken.
const std::vector<PageCase>& taken_pages() {
    // Static, so the list is built once, and both this test and any later caller get the same
    // vector. The cases cover implied start and end tags, mixed case, empty and whitespace-only
    // input, row groups, formatting and block elements inside cells, nested tables, span
    // attributes in each quoting style, character references, each kind of line end,
    // doctype-dependent paragraph handling, comments, scripts, columns, and odd attribute syntax.
    static const std::vector<PageCase> pages{
        {"bank_export",
         "<html xmlns:x=\"urn:schemas-microsoft-com:office:excel\"><head><style>.xl1{mso-number-format:\"\\@\";}\n"
         "</style><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\"><title>交易明细</title>"
         "</head><body><h3>交易明细</h3><table border=1>\n<tr><td class=xl1 x:str>6222</td><td>&nbsp;</td>"
         "<td class=xl1 x:str>转账 &amp; 汇款</td></tr>\n<tr><td class=xl1 x:str>6223</td><td>张三</td>"
         "<td>消费</td></tr>\n</table><p>打印时间：2024-01-05</p></body></html>\n"},
        {"excel_html", std::string(excel_head) + std::string(excel_body)},
        {"upper_case_unclosed", "<HTML><BODY><TABLE><TR><TD>A<TD>b<TR><TH>C</TABLE></BODY></HTML>"},
        {"no_html_head_or_body", "<table><tr><td>a</td></tr></table>"},
        {"only_text", "hello"},
        {"empty", ""},
        {"spaces_only", " \n\t "},
        {"row_groups", "<table><thead><tr><th>h<tbody><tr><td>1<tfoot><tr><td>f</table>"},
        {"explicit_row_groups_closed",
         "<table>\n<thead>\n<tr>\n<th>h</th>\n</tr>\n</thead>\n<tbody>\n<tr>\n<td>1</td>\n</tr>\n</tbody>\n</table>"},
        {"cell_formatting",
         "<table><tr><td><font color=red face=\"宋体\"><b>x</b></font><br>y<br/><i>z</i></td>"
         "<td><FONT SIZE=2>unclosed<td><b><u>two</u></b></table>"},
        {"blocks_in_cells",
         "<table><tr><td><div>a</div><p>b<p>c</td><td><center>m</center><h1>h</h1><hr>t<p>open</td></tr></table>"},
        {"spans_and_links", "<table><tr><td><span>s<sup>1</sup></span><a href='x'>l</a><label>k</label><img src=x>"},
        {"nested_tables",
         "<table><tr><td>out<table><tr><td>in1<td>in2<tr><td>in3</table>after</td><td>b</td></tr></table>"},
        {"nested_table_unclosed", "<table><tr><td><table><tr><td>in</table>x<td>y</table>"},
        {"spans_in_all_quotes",
         "<table><tr><td colspan=\"2\" rowspan='3'>a</td><td COLSPAN=4 ROWSPAN = 2>b</td>"
         "<td colspan=2 colspan=5>c</td><td rowspan=>d</td><td nowrap colspan>e</td></tr></table>"},
        {"references",
         "<table><tr><td>&lt;&gt;&amp;&quot;&apos;&nbsp;&#20013;&#x4E2D;&#X4e2d;&#65;&#10;</td>"
         "<td>R&D a & b a &; &</td><td>a < b <1 <</td></tr></table>"},
        {"line_ends", "<table>\r\n<tr>\r<td>a\r\nb\rc\n\rd</td></tr>\r\n</table>\r\n"},
        {"doctype_closes_p_before_table", "<!DOCTYPE html>\n<html><body><p>para<table><tr><td>a</table></body></html>"},
        {"no_doctype_keeps_p_around_table", "<html><body><p>para<table><tr><td>a</table>after</body></html>"},
        {"comments_split_text",
         "<!-- first --><html><!--a--><head><!--b--></head><body>x<!--c-->y<table><!--d--><tr><!--e-->"
         "<td>p<!-- --- -->q<!--[if gte mso 9]>c<![endif]-->r</td></tr></table><!--f--></body><!--g--></html>"
         "<!--h-->"},
        {"bogus_comments", "<?xml version=\"1.0\"?><table><tr><td>a<!x>b<![if ok]>c<![endif]></td></tr></table>"},
        {"text_after_body", "<html><body><table><tr><td>a</td></tr></table></body>\n after </html>\n more"},
        {"space_after_html", "<html><body><table><tr><td>a</td></tr></table></body></html>\n\n"},
        {"unfinished_title", "<html><head><title>abc &amp; d"},
        {"title_in_body", "<table><tr><td><title>t</title>x</td></tr></table>"},
        {"scripts_and_styles",
         "<html><head><script>var a = '<td>' + \"</scr\" + 'ipt';</script><style>td{}</style></head>"
         "<body><style>p{}</style><table><style>x</style><script>y</script><tr><td>a<script></script>"
         "<style>b</style>c</td></tr></table></body></html>"},
        {"columns",
         "<table><col width=1><col><colgroup><col></colgroup>\n<colgroup span=2></colgroup><tr><td>a</table>"},
        {"end_tags_with_attributes", "<table><tr><td class=x>a</td class=y><td/>b</tr ></table >"},
        {"formatting_around_table", "<b><table><tr><td>x</td></tr></table>y</b>z"},
        {"two_tables", "<table><tr><td>1</table>\n<div>between</div>\n<table><tr><td>2</table>"},
        {"headings", "<h1>a</h1><h2>b</h2><p>x<h3>c</h3>"},
        {"space_in_head_and_after", "<html> <head> <title>t</title> </head> <body> <table> <tr> <td>a</table>"},
        {"text_before_head", "x<table><tr><td>a</table>"},
        {"attributes_odd", R"(<table><tr><td a=1b c='d"' e="f'" =g h=i/ j k/>x</td></tr></table>)"},
        {"head_implied_by_body_content", "<html><meta charset=utf-8><title>t</title><table><tr><td>a</table>"},
        {"legacy_html4_doctype_without_p",
         "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\n<table><tr><td>a</table>"},
    };
    return pages;
}

// Markup that the fast reading must leave to the parser.
const std::vector<PageCase>& left_pages() {
    // check_page also requires no events before leaving, so each of these must be left before the
    // visitor hears anything. The nul case passes an explicit length so the string keeps its zero
    // byte, where a constructor taking only a const char* would stop at it. The deep case nests
    // 300 <div> elements.
    static const std::vector<PageCase> pages{
        {"text_fostered_out_of_table", "<table>before<tr><td>a</td></tr></table>"},
        {"nbsp_in_a_row", "<table><tr>&nbsp;<td>a</td></tr></table>"},
        {"select", "<table><tr><td><select><option>a</select></td></tr></table>"},
        {"svg", "<table><tr><td><svg><rect/></svg></td></tr></table>"},
        {"math", "<math><mi>x</mi></math>"},
        {"template", "<template><td>a</td></template>"},
        {"frameset", "<frameset><frame></frameset>"},
        {"noscript", "<noscript><table><tr><td>a</table></noscript>"},
        {"plaintext", "<plaintext><table>"},
        {"textarea", "<textarea>\n<td>a</textarea>"},
        {"misnested_formatting", "<table><tr><td><b><i>x</b>y</i></td></tr></table>"},
        {"formatting_closed_by_paragraph", "<p><b>x</p>y"},
        {"formatting_in_table", "<table><font><tr><td>a</td></tr></font></table>"},
        {"script_escape", "<script><!-- document.write('<script></script>') --></script>"},
        {"nul", std::string("<table><tr><td>a\0b</td></tr></table>", 34)},
        {"not_utf8", "<table><tr><td>\xB2\xE2</td></tr></table>"},
        {"control_character", "<table><tr><td>a\x1E b</td></tr></table>"},
        {"c1_control", "<table><tr><td>a\xC2\x85</td></tr></table>"},
        {"delete", "<table><tr><td>a\x7F</td></tr></table>"},
        {"noncharacter", "<table><tr><td>\xEF\xBF\xBE</td></tr></table>"},
        {"deep", repeat("<div>", 300) + "x"},
        {"unknown_reference", "<table><tr><td>&hellip;</td></tr></table>"},
        {"legacy_reference_without_semicolon", "<table><tr><td>&copy 2024</td></tr></table>"},
        {"numeric_reference_c1", "<table><tr><td>&#150;</td></tr></table>"},
        {"numeric_reference_without_semicolon", "<table><tr><td>&#65a</td></tr></table>"},
        {"table_in_p_unknown_quirks",
         "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\"><p>x<table><tr><td>a</table>"},
        {"cdata", "<table><tr><td><![CDATA[x]]></td></tr></table>"},
        {"unknown_tag", "<table><tr><td><li>a</td></tr></table>"},
        {"end_p_without_p", "<table><tr><td>a</p></td></tr></table>"},
        {"stray_end_cell", "<table></td><tr><td>a</td></tr></table>"},
        {"caption", "<table><caption>c</caption><tr><td>a</table>"},
        {"tag_cut_by_end", "<table><tr><td class='a"},
        {"comment_cut_by_end", "<table><tr><td>a<!-- b"},
        {"four_fonts_alike", "<font><font><font><font>x"},
        {"heading_in_heading", "<h1>a<h2>b</h2></h1>"},
        {"body_twice", "<body><table><tr><td>a</table><body>"},
    };
    return pages;
}

// A false result means the fast reading left the page, and left_reason then reports where. A
// mismatch in events fails inside check_page itself.
TEST(simple_page, ExportPagesAreTakenAndWalkedAsTheParserWalksThem) {
    for (const PageCase& c : taken_pages()) {
        EXPECT_TRUE(check_page(c.page, c.name)) << c.name << ": " << left_reason(c.page);
    }
}

// check_page returns false only when the fast reading left the page under one of the two settings.
// A page taken under both settings, even with unequal events, makes this expectation fail.
TEST(simple_page, MarkupOutsideTheSubsetIsLeftToTheParser) {
    for (const PageCase& c : left_pages()) {
        EXPECT_FALSE(check_page(c.page, c.name)) << c.name << " was taken";
    }
}

// Random tables made of the features that exports have, each page taken; and the
// same with features that are left to the parser mixed in, equal where taken.
std::string generated_page(std::mt19937& random, bool with_outside) {
    // Cell contents of the kinds in taken_pages: plain and CJK text, whitespace and CRLF, known
    // references, breaks, formatting with and without end tags, paragraphs and divs, a comment, a
    // bare < and a bare & in text, and a whole nested table.
    static const std::vector<std::string> cell_parts{
        "x",          "中文",
        " ",          "\r\n",
        "&amp;",      "&nbsp;",
        "&#20013;",   "<br>",
        "<b>b</b>",   "<font color=red>f</font>",
        "<i>i",       "<span>s</span>",
        "<p>p",       "<div>d</div>",
        "<!-- c -->", "a < b",
        "R&D",        "<table><tr><td>in</table>",
        "<u>u</u>",
    };
    // Fragments of the kinds in left_pages, such as an unknown tag, a reference without its
    // semicolon, stray end tags, a select, misnested formatting and text directly in a row. Each
    // is added after a cell part with odds of 10 in 100.
    static const std::vector<std::string> outside_parts{
        "<li>", "&copy", "</b>", "text", "<select>", "<b><i></b>", "</p>", "<caption>", "</td>",
    };
    // Plain, upper-case and attributed cell starts. Any of them can be chosen for a cell that is
    // not a header.
    static const std::vector<std::string> cell_starts{"<td>", "<TD>", "<td colspan=2>", "<td rowspan='2'>",
                                                      "<td x:str class=xl65>"};
    // Every choice draws 0 to 99 and takes a remainder. The order of the draws fixes each page for
    // a given seed, so adding or moving a draw changes every page after it.
    std::uniform_int_distribution<int> pick(0, 99);
    std::string page;
    // Each of the four preambles gets 25 of the 100 values: an HTML5 doctype, a full head with an
    // opened body, excel_head with an opened body, or nothing at all.
    switch (pick(random) % 4) {
    case 0: page += "<!DOCTYPE html>\n"; break;
    case 1: page += "<html><head><meta charset=utf-8><title>t</title><style>td{}</style></head><body>\n"; break;
    case 2: page += std::string(excel_head) + "<body>"; break;
    default: break;
    }
    page += pick(random) % 2 == 0 ? "<table border=1>\n" : "<TABLE>";
    if (pick(random) % 3 == 0) {
        page += "<col width=72>";
    }
    // One to six rows, each with one to five cells.
    const int rows = 1 + pick(random) % 6;
    for (int row = 0; row < rows; ++row) {
        // About one row in five has no <tr>, so the parser must imply it from the cell start.
        page += pick(random) % 5 == 0 ? "" : "<tr>";
        const int cells = 1 + pick(random) % 5;
        for (int cell = 0; cell < cells; ++cell) {
            // A header cell comes up on draws divisible by 8, 13 of the 100 values; the end tag,
            // when written, matches the kind of the cell.
            const bool header = pick(random) % 8 == 0;
            page += header ? "<th>" : cell_starts[pick(random) % cell_starts.size()];
            // Zero to three parts, so empty cells occur.
            const int parts = pick(random) % 4;
            for (int part = 0; part < parts; ++part) {
                page += cell_parts[pick(random) % cell_parts.size()];
                if (with_outside && pick(random) % 10 == 0) {
                    page += outside_parts[pick(random) % outside_parts.size()];
                }
            }
            // Half the cells have no end tag, so the next cell start, the next row or the table
            // end must close them.
            if (pick(random) % 2 == 0) {
                page += header ? "</th>" : "</td>";
            }
        }
        page += pick(random) % 2 == 0 ? "</tr>\n" : "\n";
    }
    if (pick(random) % 2 == 0) {  // else the page ends in the table
        page += "</table>";
        // After a closed table, half the pages add a paragraph and close body and html, even when
        // the preamble never opened them.
        page += pick(random) % 2 == 0 ? "<p>end</p></body></html>\n" : "";
    }
    return page;
}

TEST(simple_page, GeneratedTablesAreWalkedAsTheParserWalksThem) {
    // The fixed seed gives the same 800 pages on every run, so a failing index can be reproduced.
    std::mt19937 random(20261216);
    for (int i = 0; i < 400; ++i) {
        // Without outside parts, every generated page must be taken and must match the parser.
        const std::string page = generated_page(random, false);
        EXPECT_TRUE(check_page(page, "generated " + std::to_string(i))) << page << "\n" << left_reason(page);
    }
    for (int i = 0; i < 400; ++i) {
        const std::string page = generated_page(random, true);
        // The result is ignored: an outside fragment may or may not make the fast reading leave.
        // check_page still requires equal events when the page is taken, and no events before
        // leaving when it is left. These pages follow the first 400 draws from the same generator.
        check_page(page, "generated with outside markup " + std::to_string(i));
    }
}

TEST(simple_page, TheRouteIsNotedAndForced) {
    // "parser" maps to the reference reading, with its second field false.
    EXPECT_EQ(workbook::parse_path_choice("parser"),
              (workbook::PathChoice{workbook::PathChoice::Reading::reference, false}));
    // Both readings must give the same CSV for a two-cell table with implied end tags. describe()
    // names the route each one took: "fast" for usual and "gumbo" for reference.
    for (const auto& [reading, noted] : {std::pair{workbook::PathChoice::Reading::usual, "page: fast"},
                                         std::pair{workbook::PathChoice::Reading::reference, "page: gumbo"}}) {
        const std::string file = "<table><tr><td>a<td>b</table>";
        workbook::MemoryBudget file_budget(std::size_t{64} << 20U);
        workbook::ReadPaths read_paths;
        workbook::SheetRequest request{file_budget};
        request.path.reading = reading;
        request.paths = &read_paths;
        // Source::memory takes bytes, so the string is viewed as std::byte through std::as_bytes
        // over a span.
        const auto bytes = std::as_bytes(std::span(file.data(), file.size()));
        EXPECT_EQ(test_support::table_csv(
                      workbook::read_with(workbook::html::reader, workbook::Source::memory(bytes), request)),
                  "a,b\n");
        EXPECT_EQ(read_paths.describe(), noted);
    }

    const std::string page = "<table><tr><td>a</td></tr></table>";
    const std::string left = "<table><tr><td><select></select></td></tr></table>";
    workbook::MemoryBudget budget(std::size_t{64} << 20U);
    EventRecorder recorder(false);
    workbook::ReadPaths paths;
    // Three walks record into one ReadPaths, each under its own label. The default choice uses the
    // fast reading, a reference choice goes to the parser, and the <select> page is left by the
    // fast reading and falls back to the parser.
    workbook::html::walk_document(page, budget, recorder, {{}, &paths, "page"});
    workbook::html::walk_document(page, budget, recorder, {{workbook::PathChoice::Reading::reference}, &paths, "p2"});
    workbook::html::walk_document(left, budget, recorder, {{}, &paths, "p3"});
    // The offset is 15 because "<table><tr><td>" is 7 + 4 + 4 = 15 bytes, so <select> starts at
    // byte 15. The fallback note keeps the fast reading's reason.
    EXPECT_EQ(paths.describe(), "page: fast; p2: gumbo; p3: gumbo (fast reading left it: <select> at byte 15)");
    try {
        // The second field true means strict: when the fast reading leaves, walk_document throws
        // instead of going on to the parser.
        workbook::html::walk_document(left, budget, recorder,
                                      {{workbook::PathChoice::Reading::usual, true}, &paths, "p4"});
        ADD_FAILURE() << "strict reading went on to the parser";
    } catch (const workbook::Error& error) {
        // The error is of kind unsupported, and its trace holds exactly one entry, the same reason
        // text that describe() shows after a fallback.
        EXPECT_EQ(error.kind(), workbook::ErrorKind::unsupported);
        ASSERT_EQ(error.trace().size(), 1U);
        EXPECT_EQ(error.trace()[0], "fast reading left it: <select> at byte 15");
    }
}

}  // namespace

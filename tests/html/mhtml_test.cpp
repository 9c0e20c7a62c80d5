// MHTML, Excel's "single file web page": the MIME message split at its boundary,
// parts decoded, and a sheet for each HTML part that holds a table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "html/html_cases.hpp"
#include "support/text_encodings.hpp"

namespace {

using html_test::page;
using html_test::table;
using workbook::ErrorKind;

// The parts' fields are written into their part headers by mhtml as they stand; nothing here
// encodes them.
struct Part {
    std::string type;  // Content-Type value
    std::string transfer_encoding;
    std::string location;
    std::string body;  // already encoded
};

// The boundary parameter is folded onto a second header line that starts with a tab. Each part
// opens with "--" followed by the boundary, and ends with a blank line. Leaving out end_boundary
// drops the closing "--" delimiter, as in a cut-off file.
std::string mhtml(const std::vector<Part>& parts, bool end_boundary = true) {
    std::string out =
        "MIME-Version: 1.0\r\nX-Document-Type: Workbook\r\nContent-Type: multipart/related;\r\n"
        "\tboundary=\"----=_NextPart_01DA\"\r\n\r\nThis document is a Single File Web Page.\r\n\r\n";
    for (const Part& part : parts) {
        out += "------=_NextPart_01DA\r\nContent-Location: " + part.location +
               "\r\nContent-Transfer-Encoding: " + part.transfer_encoding + "\r\nContent-Type: " + part.type +
               "\r\n\r\n" + part.body + "\r\n\r\n";
    }
    if (end_boundary) {
        out += "------=_NextPart_01DA--\r\n";
    }
    return out;
}

// Quoted-printable with lines of at most 76 characters, as Excel writes it.
std::string quoted_printable(std::string_view bytes) {
    std::string out;
    std::size_t line = 0;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        std::string piece;
        // Equals signs, tabs and bytes of 0x80 and up become three-character escapes, so byte 0xE4
        // is written as =E4.
        if (byte == '=' || byte >= 0x80 || byte == '\t') {
            static constexpr char digits[] = "0123456789ABCDEF";
            piece = {'=', digits[byte >> 4U], digits[byte & 0xFU]};
        } else if (c == '\n') {
            out += "\r\n";
            line = 0;
            continue;
        } else {
            piece = std::string(1, c);
        }
        // A soft break "=\r\n" goes before any piece that would carry the line past 75 characters.
        // With its '=', a line is then at most 76 characters long, and a three-character escape is
        // never split.
        if (line + piece.size() > 75) {
            out += "=\r\n";
            line = 0;
        }
        out += piece;
        line += piece.size();
    }
    return out;
}

std::string base64(std::string_view bytes) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Every three bytes become four characters of six bits each. When only one or two bytes are
    // left, the missing ones are written as '='; for example, two bytes give three characters and
    // one '='.
    for (std::size_t at = 0; at < bytes.size(); at += 3) {
        unsigned chunk = static_cast<unsigned char>(bytes[at]) << 16U;
        if (at + 1 < bytes.size()) {
            chunk |= static_cast<unsigned char>(bytes[at + 1]) << 8U;
        }
        if (at + 2 < bytes.size()) {
            chunk |= static_cast<unsigned char>(bytes[at + 2]);
        }
        out += alphabet[(chunk >> 18U) & 63U];
        out += alphabet[(chunk >> 12U) & 63U];
        out += at + 1 < bytes.size() ? alphabet[(chunk >> 6U) & 63U] : '=';
        out += at + 2 < bytes.size() ? alphabet[chunk & 63U] : '=';
        // Groups start at multiples of three, so "at" reaches 54 after nineteen groups, which is
        // 76 characters; a CRLF is added there and every 57 bytes after.
        if (at % 57 == 54) {
            out += "\r\n";
        }
    }
    return out;
}

// The list names the two sheets in order and links each name to a part's location. The second name
// carries &amp;, which the reader must turn into "&".
const std::string sheet_list =
    "<!--[if gte mso 9]><xml><x:ExcelWorkbook><x:ExcelWorksheets>"
    "<x:ExcelWorksheet><x:Name>收入</x:Name><x:WorksheetSource HRef=\"Book1.files/sheet001.htm\"/>"
    "</x:ExcelWorksheet><x:ExcelWorksheet><x:Name>支出 &amp; 其他</x:Name>"
    "<x:WorksheetSource HRef=\"Book1.files/sheet002.htm\"/></x:ExcelWorksheet>"
    "</x:ExcelWorksheets></x:ExcelWorkbook></xml><![endif]-->";

// The frameset part holds only the sheet list and frames, and has no table. The two sheet parts
// use different charsets and transfer encodings: GB18030 in quoted-printable and UTF-8 in base64.
// The filelist part is XML with an escaped '=' (=3D), and it must add no sheet.
std::string two_sheet_workbook() {
    const std::string frameset =
        page("<frameset><frame src=\"Book1.files/sheet001.htm\"></frameset>", "<meta charset=gbk>" + sheet_list);
    return mhtml({
        {"text/html; charset=\"gb2312\"", "quoted-printable", "file:///C:/Book1.htm",
         quoted_printable(test_support::gb18030(frameset))},
        {"text/html; charset=\"gb2312\"", "quoted-printable", "file:///C:/Book1.files/sheet001.htm",
         quoted_printable(test_support::gb18030(page(table("项目|金额~工资|00123"))))},
        {"text/html; charset=\"utf-8\"", "base64", "file:///C:/Book1.files/sheet002.htm",
         base64(page(table("房租|1,234.50")))},
        {"text/xml; charset=\"utf-8\"", "quoted-printable", "file:///C:/Book1.files/filelist.xml",
         "<xml><o:File HRef=3D\"sheet001.htm\"/></xml>"},
    });
}

TEST(mhtml, SheetsAreTheHtmlPartsWithTablesNamedByTheList) {
    const std::string file = two_sheet_workbook();
    // Sheet names come from the list, not from the parts' titles.
    EXPECT_EQ(html_test::sheet_names(file), (std::vector<std::string>{"收入", "支出 & 其他"}));
    EXPECT_EQ(test_support::table_csv(html_test::read_page(file)), "项目,金额\n工资,00123\n");
    EXPECT_EQ(test_support::table_csv(html_test::read_page(file, workbook::SheetChoice{2, {}})), "房租,\"1,234.50\"\n");
    // When a name is given, it picks the sheet even though the index is 1.
    EXPECT_EQ(test_support::table_csv(html_test::read_page(file, workbook::SheetChoice{1, "支出 & 其他"})),
              "房租,\"1,234.50\"\n");
    try {
        html_test::read_page(file, workbook::SheetChoice{3, {}});
        ADD_FAILURE() << "a third sheet was read";
    } catch (const workbook::Error& error) {
        EXPECT_EQ(error.kind(), ErrorKind::no_such_sheet);
    }
}

TEST(mhtml, PartsDecoded) {
    // Two hundred x's force soft breaks, and the '=' and Chinese bytes after them become escapes.
    // Decoding must join them back into one line of text.
    const std::string long_text = std::string(200, 'x') + "=中文";
    // A message without its closing delimiter is read to its end. Parts that are not HTML, and
    // HTML parts without a table, are skipped. "=ZZ" is no valid escape, so it is kept as written.
    const html_test::PageCase cases[] = {
        {"quoted_printable_soft_breaks",
         mhtml({{"text/html; charset=utf-8", "quoted-printable", "a.htm", quoted_printable(page(table(long_text)))}}),
         long_text + "\n"},
        {"no_end_boundary", mhtml({{"text/html; charset=utf-8", "7bit", "a.htm", page(table("a|b"))}}, false), "a,b\n"},
        {"first_html_part_with_a_table",
         mhtml({{"text/html; charset=utf-8", "7bit", "a.htm", page("<p>目录</p>")},
                {"image/png", "base64", "b.png", base64("\x89PNG")},
                {"text/html; charset=utf-8", "7bit", "c.htm", page(table("c"))}}),
         "c\n"},
        {"qp_escape_that_is_no_escape_kept",
         mhtml({{"text/html; charset=utf-8", "quoted-printable", "a.htm", page(table("a=ZZb"))}}), "a=ZZb\n"},
    };
    html_test::expect_cases(cases);

    // The charset comes from the part's header when it has one, and otherwise from the page's
    // meta.
    const html_test::PageCase gb18030_cases[] = {
        {"base64_gbk",
         mhtml({{"text/html; charset=gbk", "base64", "a.htm",
                 base64(test_support::gb18030(page(table("账号|622202123456789012"))))}}),
         "账号,622202123456789012\n"},
        {"charset_from_the_meta_when_the_part_has_none",
         mhtml({{"text/html", "8bit", "a.htm", test_support::gb18030(page(table("姓名"), "<meta charset=gbk>"))}}),
         "姓名\n"},
    };
    html_test::expect_cases(gb18030_cases);
}

TEST(mhtml, SingleSheetNamedByItsOwnList) {
    const std::string own_list =
        "<!--[if gte mso 9]><xml><x:ExcelWorkbook><x:ExcelWorksheets><x:ExcelWorksheet><x:Name>明细</x:Name>"
        "</x:ExcelWorksheet></x:ExcelWorksheets></x:ExcelWorkbook></xml><![endif]-->";
    // A lone HTML part that carries its own sheet list gets its sheet's name from that list.
    const std::string file = mhtml(
        {{"text/html; charset=utf-8", "quoted-printable", "a.htm", quoted_printable(page(table("a"), own_list))}});
    EXPECT_EQ(html_test::sheet_names(file), std::vector<std::string>{"明细"});
    std::string found;
    html_test::read_page(file, {}, &found);
    // For this file, found names only the kind, with no encoding.
    EXPECT_EQ(found, "单个文件网页（MHTML）");
}

TEST(mhtml, Refusals) {
    // The cases are paired by index with kinds: a message with no boundary parameter is damaged,
    // and one whose only HTML part has no table is not_workbook.
    const std::pair<const char*, std::string> cases[] = {
        {"no_boundary", "MIME-Version: 1.0\r\nContent-Type: multipart/related\r\n\r\n--x\r\n\r\n<table>"},
        {"no_html_part_with_a_table", mhtml({{"text/html", "7bit", "a.htm", page("<p>x</p>")}})},
    };
    const ErrorKind kinds[] = {ErrorKind::damaged, ErrorKind::not_workbook};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        try {
            html_test::read_page(cases[i].second);
            ADD_FAILURE() << cases[i].first << " was read";
        } catch (const workbook::Error& error) {
            EXPECT_EQ(error.kind(), kinds[i]) << cases[i].first << ": " << error.message();
        }
    }
}

}  // namespace

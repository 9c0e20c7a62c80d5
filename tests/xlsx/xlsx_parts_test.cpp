// The small rules under the reader: escapes, cell references and part names.
#include <gtest/gtest.h>

#include <string>

#include "workbook/cell_name.hpp"
#include "workbook/xlsx/package/part_name.hpp"
#include "workbook/xlsx/sheet/cell_reference.hpp"
#include "workbook/xlsx/sheet/text_escape.hpp"

namespace {

using workbook::cell_name;
using workbook::xlsx::append_unescaped;
using workbook::xlsx::parse_cell_reference;
using workbook::xlsx::parse_row_number;
using workbook::xlsx::ReferenceProblem;
using workbook::xlsx::relationships_part_of;
using workbook::xlsx::resolve_target;

// The output starts with "<" so each case checks that append_unescaped adds to existing text
// instead of replacing it.
std::string unescaped(std::string_view text) {
    std::string out = "<";
    append_unescaped(out, text);
    return out;
}

// An escape is _xHHHH_ with a lower-case x and exactly four hex digits in either case. "_x005F_"
// is an escaped underscore, so in "_x005F_x000D_" the text after it stays literal. A surrogate
// pair joins into one code point, a lone surrogate becomes U+FFFD, and wrong digit counts or
// non-hex digits stay as written.
TEST(xlsx_escapes, AreDecodedAndAppended) {
    const std::pair<std::string_view, std::string> cases[] = {
        {"", "<"},
        {"plain", "<plain"},
        {"a_x000D_b", "<a\rb"},
        {"_x000d__x000A_", "<\r\n"},
        {"_x005F_x000D_", "<_x000D_"},
        {"__x0041__", "<_A_"},
        {"_x4E2D_", "<中"},
        {"_xD83D__xDE00_", "<\U0001F600"},
        {"_xD83D_x", "<\xEF\xBF\xBDx"},  // a lone high surrogate
        {"_xDE00_", "<\xEF\xBF\xBD"},    // a lone low surrogate
        {"_x12_ _x12345_ _xGGGG_ _x", "<_x12_ _x12345_ _xGGGG_ _x"},
        // Only a lower-case x starts an escape: spreadsheet programs store the text "_X0000_" as it is.
        {"_X000D_", "<_X000D_"},
        {"_X0000_ _x000a_", "<_X0000_ \n"},
        {"_x005F_x0000_", "<_x0000_"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(unescaped(text), expected) << text;
    }
}

// Column letters in either case count from A as 0, so "AA" is 26, "AZ" 51 and "XFD" 16383. Row 1
// in text is row 0 in the result. cell_name turns a position back into the upper-case name.
TEST(xlsx_references, ParseA1AndCheckTheSheetBounds) {
    struct Case {
        std::string_view text;
        std::uint32_t row;
        std::uint32_t column;
        std::string_view name;
    };
    for (const Case& c :
         {Case{"A1", 0, 0, "A1"}, Case{"b7", 6, 1, "B7"}, Case{"Z9", 8, 25, "Z9"}, Case{"AA10", 9, 26, "AA10"},
          Case{"AZ3", 2, 51, "AZ3"}, Case{"XFD1048576", 1048575, 16383, "XFD1048576"}}) {
        const auto parsed = parse_cell_reference(c.text);
        ASSERT_TRUE(parsed.position) << c.text;
        EXPECT_EQ(parsed.position->row, c.row) << c.text;
        EXPECT_EQ(parsed.position->column, c.column) << c.text;
        EXPECT_EQ(cell_name(c.row, c.column), c.name);
    }
    // A well-formed reference beyond column XFD or row 1048576, or at row 0, is out_of_range, even
    // when it has more letters or digits than any integer holds. Wrong characters or order, $
    // signs or spaces make it malformed instead.
    for (const std::string_view text : {"XFE1", "A0", "A1048577", "AAAAAAAAAAAAAAAAAAAA1", "A99999999999999999999"}) {
        const auto parsed = parse_cell_reference(text);
        EXPECT_FALSE(parsed.position) << text;
        EXPECT_EQ(parsed.problem, ReferenceProblem::out_of_range) << text;
    }
    for (const std::string_view text : {"", "A", "1", "1A", "A1B", "A-1", "$A$1", " A1", "A1 "}) {
        const auto parsed = parse_cell_reference(text);
        EXPECT_FALSE(parsed.position) << text;
        EXPECT_EQ(parsed.problem, ReferenceProblem::malformed) << text;
    }
}

// Row numbers follow the same rules alone: "1" gives 0 and "1048576" gives 1048575, while empty
// text, zero, signs, decimals, letters and overflowing digits give nothing.
TEST(xlsx_references, RowNumbers) {
    EXPECT_EQ(parse_row_number("1"), 0U);
    EXPECT_EQ(parse_row_number("1048576"), 1048575U);
    for (const std::string_view text : {"", "0", "1048577", "-1", "1.5", "x", "99999999999999999999"}) {
        EXPECT_FALSE(parse_row_number(text)) << text;
    }
}

// A target resolves against the folder of its source part, and "" stands for the package root. A
// leading slash starts from the root, "." and ".." are folded, ".." above the root stays at the
// root, and a "#" fragment is dropped. relationships_part_of puts the part's name plus ".rels"
// into a _rels folder beside the part.
TEST(xlsx_part_names, TargetsResolveAgainstTheSourceFolder) {
    EXPECT_EQ(resolve_target("", "xl/workbook.xml"), "xl/workbook.xml");
    EXPECT_EQ(resolve_target("", "/xl/workbook.xml"), "xl/workbook.xml");
    EXPECT_EQ(resolve_target("xl/workbook.xml", "worksheets/sheet1.xml"), "xl/worksheets/sheet1.xml");
    EXPECT_EQ(resolve_target("xl/workbook.xml", "/xl/worksheets/sheet1.xml"), "xl/worksheets/sheet1.xml");
    EXPECT_EQ(resolve_target("xl/workbook.xml", "../other/./s.xml"), "other/s.xml");
    EXPECT_EQ(resolve_target("xl/workbook.xml", "../../../s.xml"), "s.xml");
    EXPECT_EQ(resolve_target("a/b/c.xml", "d.xml#frag"), "a/b/d.xml");
    EXPECT_EQ(relationships_part_of(""), "_rels/.rels");
    EXPECT_EQ(relationships_part_of("xl/workbook.xml"), "xl/_rels/workbook.xml.rels");
    EXPECT_EQ(relationships_part_of("book.xml"), "_rels/book.xml.rels");
}

}  // namespace

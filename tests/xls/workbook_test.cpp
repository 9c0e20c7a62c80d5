// Workbooks built record by record, each read into a whole table.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "xls/biff_writer.hpp"
#include "xls/read_helpers.hpp"

namespace xls_test {
namespace {

// Substream types of a BOF record; they are passed into each sheet's entry.
constexpr std::uint16_t chart = 0x0020;
constexpr std::uint16_t macro = 0x0040;
constexpr std::uint16_t worksheet = 0x0010;

// XF 0 is a style XF (with a date format, which cells must not take from it),
// then cell XFs: 1 general, 2 date, 3 date-time, 4 time, 5 and 6 custom, 7 built-in date 15.
Bytes standard_xfs() {
    // An XF's index is its position, so the order here fixes the indexes that every cell below
    // names; for example XF 7 is the eighth record.
    return xf(14, true) + xf(0) + xf(14) + xf(22) + xf(21) + xf(164) + xf(165) + xf(15);
}

// Globals come before standard_xfs, so FORMAT and DATEMODE records precede the XFs; the workbook
// has one worksheet.
Bytes sheet_book(const Bytes& globals, const Bytes& cells) {
    return xls_file(8, globals + standard_xfs(), {{u"Sheet1", 0, worksheet, cells}});
}

// The SST says six strings. The second has a count of 8 with 3 characters before the record ends
// and 5 in the next record. The fourth has a count of 3 and no characters before its record ends.
// The sixth has flag 0x0C followed by a run count of 1 and a 4-byte phonetic size, and its 4-byte
// run is split across two records.
Bytes split_shared_strings() {
    Payload sst_part;
    sst_part.u32(6).u32(6).string8(u"Hello").u16(8).u8(0).compressed(u"ABC");  // 3 of 8 characters
    Payload part2;
    part2.u8(1).utf16(u"中文DEF").u16(4).u8(1).utf16(u"αβ");  // the rest in UTF-16
    Payload part3;
    part3.u8(0).compressed(u"yz").u16(3).u8(0);  // back to compressed; the next header ends the record
    Payload part4;
    part4.u8(1).utf16(u"xy中");  // characters that start a record bring their own flag
    Payload part5;
    part5.string8(u"ok").u16(4).u8(0x0C).u16(1).u32(4).compressed(u"rich").u16(0);  // a header needs no flag
    Payload part6;
    part6.u16(1).raw("\x01\x02\x03\x04");  // rest of the formatting run, then the phonetic block
    const Bytes globals = record(0x00FC, sst_part) + record(0x003C, part2) + record(0x003C, part3) +
                          record(0x003C, part4) + record(0x003C, part5) + record(0x003C, part6);
    // labelsst(row, column, XF, index): string 5 goes to (2,2), which leaves (2,1) empty in the
    // expected grid.
    const Bytes cells = labelsst(0, 0, 1, 0) + labelsst(0, 1, 1, 1) + labelsst(1, 0, 1, 2) + labelsst(1, 1, 1, 3) +
                        labelsst(2, 0, 1, 4) + labelsst(2, 2, 1, 5);
    return sheet_book(globals, cells);
}

// The ×100 forms divide: 1234 gives 12.34, -250.0 gives -2.5 and 5 gives 0.05. The MULRK starts at
// column 1, and its last value, 45000 under date XF 2, reads as 2023-03-15.
Bytes rk_numbers() {
    return sheet_book(
        {},
        rk(0, 0, 1, rk_integer(42)) + rk(0, 1, 1, rk_integer(-7)) + rk(0, 2, 1, rk_integer_x100(1234)) +
            rk(0, 3, 1, rk_double(1.5)) + rk(0, 4, 1, rk_double_x100(-250.0)) +
            mulrk(1, 1, {{1, rk_integer(1)}, {1, rk_double(0.25)}, {1, rk_integer_x100(5)}, {2, rk_integer(45000)}}));
}

// A SHRFMLA record between a FORMULA and its STRING does not break the pairing. A STRING that
// follows a NUMBER belongs to no cell, so (1,1) stays "".
Bytes formula_results() {
    const Bytes shared_formula = record(0x04BC, Payload().u16(1).u16(1).u8(0).u8(0).u16(0).u16(0));
    // The empty-text result at (0,5) adds no cell, which is why the grid is only five columns
    // wide.
    return sheet_book({}, formula_number(0, 0, 1, 3.5) + formula_special(0, 1, 0) + string8(u"结果") +
                              formula_special(0, 2, 1, 1) + formula_special(0, 3, 1, 0) +
                              formula_special(0, 4, 2, 0x07) + formula_special(0, 5, 3) + formula_special(1, 0, 0) +
                              shared_formula + string8(u"共享") + formula_special(1, 1, 0) + number(1, 2, 1, 9) +
                              string8(u"stray") + formula_number(1, 3, 3, 45000.75));
}

// XF 2 takes custom format 164, a date pattern with quoted text in code page 936. The cell under
// it still reads as an ISO date, since only the date-ness of the format counts.
Bytes biff5_chinese() {
    const Bytes globals =
        codepage(936) + xf(0, true) + xf(0) + xf(164) + format5(164, "yyyy\"\xc4\xea\"m\"\xd4\xc2\"d\"\xc8\xd5\"");
    const Bytes cells = label5(0, 0, "\xd6\xd0\xce\xc4") + label5(0, 1, "\xc4\xe3\xba\xc3") + label5(0, 2, "plain") +
                        number(1, 0, 2, 45000) + formula_special(1, 1, 0) +
                        record(0x0207, Payload().string5("\xc8\xd5\xc6\xda"));
    return xls_file(5, globals, {{u"Sheet1", 0, worksheet, cells}});
}

Bytes biff5_default_codepage() {
    return xls_file(5, xf(0), {{u"Sheet1", 0, worksheet, label5(0, 0, "\xe9t\xe9 \x80")}});
}

// 45000 - 1462 in the 1904 system is the same day as 45000 in the 1900 system, so both read as
// 2023-03-15.
Bytes date1904() {
    return sheet_book(datemode(true), number(0, 0, 2, 1) + number(0, 1, 2, 45000 - 1462) + number(0, 2, 1, 1));
}

// XF 5 and 6 take formats 164 and 165. 0.75 under the time pattern is 18:00:00.
Bytes chinese_formats() {
    return sheet_book(format8(164, u"yyyy\"年\"m\"月\"d\"日\"") + format8(165, u"h\"时\"mm\"分\""),
                      number(0, 0, 5, 45000) + number(0, 1, 6, 0.75));
}

// Redefining id 14 as 0.00 makes XF 2 no date, and its number prints as 45000 with no decimals. XF
// 7 on built-in 15 is still a date.
Bytes format_overrides_builtin() {
    return sheet_book(format8(14, u"0.00"), number(0, 0, 2, 45000) + number(0, 1, 7, 45000));
}

Bytes chart_first() {
    return xls_file(8, standard_xfs(),
                    {{u"Chart1", 2, chart, number(0, 0, 1, 99)}, {u"Sheet1", 0, worksheet, number(0, 0, 1, 1)}});
}

// The first worksheet substream carries WSBOOL(true) and is passed over like the macro sheet. The
// one with WSBOOL(false) is read.
Bytes dialog_and_macro_first() {
    return xls_file(8, standard_xfs(),
                    {{u"Dialog1", 0, worksheet, wsbool(true) + label8(0, 0, u"dialog")},
                     {u"Macro1", 1, macro, number(0, 0, 1, 5)},
                     {u"Sheet1", 0, worksheet, wsbool(false) + label8(0, 0, u"data")}});
}

// BLANK and MULBLANK add no cells, so the grid is one row of four, not four rows of eight.
Bytes booleans_errors_blanks() {
    return sheet_book({}, boolerr(0, 0, 1, false) + boolerr(0, 1, 0, false) + boolerr(0, 2, 0x2A, true) +
                              boolerr(0, 3, 0x17, true) + blank(0, 5) + mulblank(1, 0, 8) + blank(3, 3));
}

Bytes labels() {
    // A high surrogate with no low one after it; the reader gives U+FFFD in its place.
    const std::u16string lone{u'a', static_cast<char16_t>(0xD800), u'b'};
    // A BIFF8 LABEL with a count of 6: three compressed characters, then a CONTINUE whose flag
    // byte switches to UTF-16 for the other three.
    const Bytes continued = record(0x0204, Payload().u16(1).u16(0).u16(15).u16(6).u8(0).compressed(u"abc")) +
                            record(0x003C, Payload().u8(1).utf16(u"中文字"));
    const Bytes rich = record(0x00D6, Payload().u16(1).u16(1).u16(15).string8(u"富文本").u16(1).u32(0));
    return sheet_book({}, label8(0, 0, u"中文") + label8(0, 1, u"café") + label8(0, 2, lone) +
                              label8(0, 3, u"\U0001F600") + continued + rich);
}

Bytes embedded_chart() {
    // Records between the nested chart BOF and its EOF belong to the chart, so (5,5) is dropped
    // while the NUMBER after the EOF is read.
    return sheet_book({}, number(0, 0, 1, 1) + bof(8, chart) + number(5, 5, 1, 99) + eof() + number(1, 0, 1, 2));
}

Bytes no_boundsheet() {
    // No BOUNDSHEET at all: the worksheet substream right after the globals EOF is the sheet.
    const Bytes stream = bof(8, 0x0005) + standard_xfs() + eof() + bof(8, worksheet) + number(0, 0, 1, 7) + eof();
    return build_compound_file({{u"Workbook", stream}}).bytes;
}

Bytes dimensions_not_trusted() {
    // DIMENSIONS claims one row and one column. The cell at (5,3) still makes the grid six rows by
    // four columns.
    const Bytes dimensions = record(0x0200, Payload().u32(0).u32(1).u16(0).u16(1).u16(0));
    return sheet_book({}, dimensions + number(5, 3, 1, 1));
}

struct Case {
    const char* name;
    std::function<Bytes()> build;
    Grid expected;
};

// The catch turns a thrown workbook::Error into a failure with its message and lets the loop go on
// to the next case.
TEST(xls_workbook, ReadsEachCaseIntoTheExpectedTable) {
    const std::vector<Case> cases{
        {"SST split across CONTINUE, flag changes at character boundaries",
         split_shared_strings,
         {{"Hello", "ABC中文DEF", ""}, {"αβyz", "xy中", ""}, {"ok", "", "rich"}}},
        {"RK in all four encodings and MULRK",
         rk_numbers,
         {{"42", "-7", "12.34", "1.5", "-2.5"}, {"", "1", "0.25", "0.05", "2023-03-15"}}},
        {"FORMULA cached results of every kind",
         formula_results,
         {{"3.5", "结果", "TRUE", "FALSE", "#DIV/0!"}, {"共享", "", "9", "2023-03-15 18:00:00", ""}}},
        {"BIFF5 in code page 936", biff5_chinese, {{"中文", "你好", "plain"}, {"2023-03-15", "日期", ""}}},
        {"BIFF5 without CODEPAGE is 1252", biff5_default_codepage, {{"été €"}}},
        {"DATEMODE 1904", date1904, {{"1904-01-02", "2023-03-15", "1"}}},
        {"custom Chinese date and time formats", chinese_formats, {{"2023-03-15", "18:00:00"}}},
        {"FORMAT record overrides a built-in id", format_overrides_builtin, {{"45000", "2023-03-15"}}},
        {"first sheet is a chart", chart_first, {{"1"}}},
        {"dialog and macro sheets skipped", dialog_and_macro_first, {{"data"}}},
        {"booleans and errors; blanks give nothing", booleans_errors_blanks, {{"TRUE", "FALSE", "#N/A", "#REF!"}}},
        {"LABEL in UTF-16, compressed, lone surrogate, continued; RSTRING",
         labels,
         {{"中文", "café", "a\uFFFDb", "\U0001F600"}, {"abc中文字", "富文本", "", ""}}},
        {"cells of an embedded chart are not the sheet's", embedded_chart, {{"1"}, {"2"}}},
        {"without BOUNDSHEET the sheet after the globals", no_boundsheet, {{"7"}}},
        {"DIMENSIONS is not trusted",
         dimensions_not_trusted,
         {{"", "", "", ""}, {"", "", "", ""}, {"", "", "", ""}, {"", "", "", ""}, {"", "", "", ""}, {"", "", "", "1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            EXPECT_EQ(read_grid(c.build()), c.expected);
        } catch (const workbook::Error& error) {
            ADD_FAILURE() << error.message();
        }
    }
}

TEST(xls_workbook, Biff5TextIsDecodedByTheWorkbookCodePage) {
    struct CodePageCase {
        std::uint16_t codepage;
        std::string bytes;
        std::string expected;
    };
    const std::vector<CodePageCase> cases{
        {936, "\xd6\xd0\xce\xc4", "中文"},
        {950, "\xa4\xa4\xa4\xe5", "中文"},
        {932, "\x93\xfa\x96\x7b", "日本"},
        {949, "\xc7\xd1\xb1\xb9", "한국"},
        {1250, "\xb3", "ł"},
        {1251, "\xc6", "Ж"},
        {1252, "\x80", "€"},
        {1253, "\xd9", "Ω"},
        {1254, "\xfe", "ş"},
        {1255, "\xe0", "א"},
        {1256, "\xda", "ع"},
        {1257, "\xe0", "ą"},
        {1258, "\xf0", "đ"},
        // As Windows decodes them: the bytes 1252 leaves undefined, accents after their letter.
        {1252, "\x81\x8d", "\u0081\u008d"},
        {1258, "e\xec", "e\u0301"},
        {10000, "\x8e\xdb", "é€"},
        {32768, "\x8e", "é"},
        {32769, "\x80", "€"},
        {1200, std::string("\x2d\x4e\x87\x65", 4), "中文"},
        // The Mac code pages, as Windows' tables have them.
        {10029, "\xfc\x61\x64\x6f\x77\x6e\x6f\xe6\x8d", "Ładowność"},
        {10001, "\x93\xfa\x96\x7b", "日本"},
        {10002, "\xa4\xa4\xa4\xe5", "中文"},
        {10003, "\xc7\xd1\xb1\xb9", "한국"},
        {10004, "\xd9", "ع"},
        {10005, "\xe0", "א"},
        {10006, "\xbf\xed\xdb\xe7\xe1", "Ωμέγα"},
        {10007, "\x8f\xf0\xe8\xe2\xe5\xf2", "Привет"},
        {10008, "\xd6\xd0\xce\xc4", "中文"},
        // Where the Mac code pages of two bytes a character differ from their Windows kin.
        {10001, "\x88\x40\x85\x40\xfd", "∮①©"},
        {10002, "\xa4\xa4\xfe", "中™"},
        {10003, "\xb4\xd3\xa0", "닖\uF8E6"},
        {10008, "\xa1\xaa\xd6\xd0", "―中"},
        {10010, "\xbf", "ş"},
        {10017, "\xa2", "Ґ"},
        {10021, "\xa1", "ก"},
        {10079, "\xde", "Þ"},
        {10081, "\xdb", "ğ"},
        {10082, "\xe8", "č"},
        // The DOS code pages, and the rest of those a CODEPAGE record names.
        {367, "plain", "plain"},
        {437, "\x82", "é"},
        {720, "\xe3\xa9\xa0\xef", "عربي"},
        {737, "\x97", "Ω"},
        {775, "\xd0", "ą"},
        {850, "\xd5", "ı"},
        {852, "\x88", "ł"},
        {855, "\xea", "Ж"},
        {857, "\x9f", "ş"},
        {858, "\xd5", "€"},
        {860, "\x84", "ã"},
        {861, "\x8c", "ð"},
        {862, "\x80", "א"},
        {863, "\x90", "É"},
        {864, "\xdf", "ﻉ"},
        {865, "\x9b", "ø"},
        {866, "\x8f\xe0\xa8\xa2\xa5\xe2", "Привет"},
        {869, "\xd5", "Ω"},
        {874, "\xa1", "ก"},
        {1361, "\xd0\x65", "한"},
    };
    // Each case is a BIFF5 book whose CODEPAGE names the page and whose single LABEL holds the
    // bytes.
    for (const CodePageCase& c : cases) {
        SCOPED_TRACE(c.codepage);
        const Bytes file =
            xls_file(5, codepage(c.codepage) + xf(0), {{u"Sheet1", 0, worksheet, label5(0, 0, c.bytes)}});
        EXPECT_EQ(read_grid(file), (Grid{{c.expected}}));
    }
}

TEST(xls_workbook, CodePageThatCannotBeDecodedIsUnsupportedWithItsNumber) {
    // Both a number with no decoder and 0 are refused. The cause must contain the number as
    // std::to_string writes it.
    for (const std::uint16_t value : {12345, 0}) {
        SCOPED_TRACE(value);
        const auto error =
            read_error(xls_file(5, codepage(value) + xf(0), {{u"Sheet1", 0, worksheet, label5(0, 0, "plain")}}));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), workbook::ErrorKind::unsupported);
        EXPECT_NE(error->cause().find(std::to_string(value)), std::string::npos) << error->cause();
    }
    // BIFF8 text is UTF-16, whatever code page the record names.
    EXPECT_EQ(read_grid(xls_file(8, codepage(12345) + xf(0), {{u"Sheet1", 0, worksheet, label8(0, 0, u"文")}})),
              (Grid{{"文"}}));
}

// Without a CODEPAGE record, the first font whose character set names a code
// page gives it; ANSI, symbol and OEM fonts name none.
TEST(xls_workbook, WithoutCodepageTheFontsCharacterSetGivesIt) {
    struct FontCase {
        std::vector<unsigned> charsets;
        std::string bytes;
        std::string expected;
    };
    // In the second case the first three character sets name no code page, and 134 comes before
    // 204, so 134 decides. The last two cases decode the same as the no-CODEPAGE default.
    const std::vector<FontCase> cases{
        {{204}, "\xcf\xf0\xe8\xe2\xe5\xf2", "Привет"},
        {{0, 2, 255, 134, 204}, "\xd6\xd0\xce\xc4", "中文"},
        {{136}, "\xa4\xa4\xa4\xe5", "中文"},
        {{128}, "\x93\xfa\x96\x7b", "日本"},
        {{129}, "\xc7\xd1\xb1\xb9", "한국"},
        {{161}, "\xd9", "Ω"},
        {{162}, "\xfe", "ş"},
        {{177}, "\xe0", "א"},
        {{178}, "\xda", "ع"},
        {{186}, "\xe0", "ą"},
        {{222}, "\xa1", "ก"},
        {{238}, "\xb3", "ł"},
        {{0}, "\xe9t\xe9 \x80", "été €"},
        {{1, 77}, "\xe9", "é"},
        {{}, "\xe9", "é"},
    };
    for (const FontCase& c : cases) {
        SCOPED_TRACE(c.expected);
        Bytes fonts;
        for (const unsigned charset : c.charsets) {
            fonts += font5(charset);
        }
        EXPECT_EQ(read_grid(xls_file(5, fonts + xf(0), {{u"Sheet1", 0, worksheet, label5(0, 0, c.bytes)}})),
                  (Grid{{c.expected}}));
    }
    // A CODEPAGE record wins, before the fonts or after them.
    const std::string cyrillic = "\xcf\xf0";
    EXPECT_EQ(read_grid(xls_file(5, codepage(1251) + font5(134) + xf(0),
                                 {{u"Sheet1", 0, worksheet, label5(0, 0, cyrillic)}})),
              (Grid{{"Пр"}}));
    // The CODEPAGE record comes after a font here and before another with a different character
    // set, and 1251 still decides.
    EXPECT_EQ(read_grid(xls_file(5, font5(0) + codepage(1251) + font5(134) + xf(0),
                                 {{u"Sheet1", 0, worksheet, label5(0, 0, cyrillic)}})),
              (Grid{{"Пр"}}));
}

TEST(xls_workbook, StyleXfFormatDoesNotMakeADate) {
    // Cell XF 0 in standard_xfs is a style XF whose format is 14, and the number stays plain.
    EXPECT_EQ(read_grid(sheet_book({}, number(0, 0, 0, 45000))), (Grid{{"45000"}}));
}

TEST(xls_workbook, WorkbookWithoutWorksheetIsDamaged) {
    // Only a chart sheet: reading is refused as damaged, and the cause must contain a fixed text.
    const auto error = read_error(xls_file(8, standard_xfs(), {{u"Chart1", 2, chart, number(0, 0, 1, 1)}}));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), workbook::ErrorKind::damaged);
    EXPECT_NE(error->cause().find("没有普通工作表"), std::string::npos) << error->cause();
}

TEST(xls_workbook, SharedStringsAreChargedToTheBudget) {
    const std::u16string long_text(3000, u'x');
    // The SST holds the same 3000-character text twice, though only index 0 is placed in a cell.
    const Bytes stream = workbook_stream(8, sst({long_text, long_text}) + standard_xfs(),
                                         {{u"Sheet1", 0, worksheet, labelsst(0, 0, 1, 0)}});
    const Bytes file = build_compound_file({{u"Workbook", stream}}).bytes;
    // Room for the stream but not for both strings.
    const auto error = read_error(file, stream.size() + 4000);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), workbook::ErrorKind::too_large);
    // With more room the read succeeds, so the failure above came from the budget alone.
    EXPECT_EQ(read_grid(file, stream.size() + 16000), (Grid{{std::string(3000, 'x')}}));
}

}  // namespace
}  // namespace xls_test

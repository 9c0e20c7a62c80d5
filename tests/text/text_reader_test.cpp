// Delimited text named .xls: encodings, delimiters, quoting and line ends, each
// with the CSV it must give, and the files that stay "not a workbook".
#include "workbook/text/text_reader.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <span>
#include <string>

#include "support/process.hpp"
#include "support/table_csv.hpp"
#include "support/text_encodings.hpp"
#include "workbook/error.hpp"

namespace {

using test_support::gb18030;
using test_support::utf16_with_bom;
using workbook::ErrorKind;

// The span views the string's storage, so the string must outlive every use of the span.
std::span<const std::byte> bytes_of(const std::string& text) {
    return std::as_bytes(std::span(text.data(), text.size()));
}

// The default budget is 64 << 20 bytes (64 MiB). When found is not null, it receives the reader's
// description of the file.
workbook::Table read_text(const std::string& content, std::string* found = nullptr,
                          std::size_t budget = std::size_t{64} << 20U) {
    workbook::MemoryBudget memory(budget);
    workbook::SheetRequest request{memory};
    request.found = found;
    return workbook::read_with(workbook::text::reader, workbook::Source::memory(bytes_of(content)), request);
}

struct TextCase {
    const char* name;
    std::string content;
    std::string csv;
};

// Each case catches its own error, so one failing case still lets the rest run and be reported by
// name.
void expect_cases(std::span<const TextCase> cases) {
    for (const TextCase& c : cases) {
        try {
            EXPECT_EQ(test_support::table_csv(read_text(c.content)), c.csv) << c.name;
        } catch (const workbook::Error& error) {
            ADD_FAILURE() << c.name << ": " << error.message();
        }
    }
}

// The UTF-16BE case holds a four-byte UTF-8 character, which utf16_with_bom writes as a surrogate
// pair.
TEST(text_reader, Encodings) {
    const TextCase cases[] = {
        {"utf8", "名称\t数量\n苹果\t3\n", "名称,数量\n苹果,3\n"},
        {"utf8_bom", "\xEF\xBB\xBF名称\t数量\n", "名称,数量\n"},
        {"utf16le_unicode_text", utf16_with_bom("名称\t账号\r\n张三\t00123\r\n"), "名称,账号\n张三,00123\n"},
        {"utf16be", utf16_with_bom("a\t\xF0\x9F\x98\x80\r\n", true), "a,\xF0\x9F\x98\x80\n"},
        {"gbk", gb18030("代码\t名称\n600000\t浦发银行\n"), "代码,名称\n600000,浦发银行\n"},
    };
    expect_cases(cases);

    // Wine lacks GB18030's own table; its four-byte characters need it.
    if (test_support::under_wine()) {
        // The cases above have already been checked, so skipping here drops only the four-byte
        // GB18030 case.
        GTEST_SKIP() << "Wine has no code page 54936";
    }
    const TextCase four_bytes[] = {
        {"gb18030_four_byte_character", gb18030("\xE2\x82\xAC\t\xF0\xA0\x80\x80\n"), "\xE2\x82\xAC,\xF0\xA0\x80\x80\n"},
    };
    expect_cases(four_bytes);
}

// Leading zeros, long digit runs and spaces around a field must come through unchanged. The inner
// empty line becomes a row padded to three columns, while trailing empty lines are dropped.
TEST(text_reader, TextIsKeptExactly) {
    const TextCase cases[] = {
        {"numbers_as_written", "00123\t1,234.50\t2024/1/5\t622202123456789012\t1E5\t 7 \n",
         "00123,\"1,234.50\",2024/1/5,622202123456789012,1E5, 7 \n"},
        {"empty_fields_and_lines", "a\t\tc\n\n\td\n", "a,,c\n,,\n,d,\n"},
        {"trailing_empty_lines", "a\n\n\n", "a\n"},
        {"no_final_line_end", "a\tb", "a,b\n"},
        {"quote_inside_unquoted_field", "5\" pipe\tx\n", "\"5\"\" pipe\",x\n"},
    };
    expect_cases(cases);
}

// When the first line holds a tab, commas are data, and table_csv quotes them. A one-field title
// line is padded to the table's width. Leading empty lines are skipped when choosing the delimiter
// but stay as padded rows.
TEST(text_reader, Delimiters) {
    const TextCase cases[] = {
        {"tab_on_the_first_line", "a,b\tc\nd,e\tf\n", "\"a,b\",c\n\"d,e\",f\n"},
        {"comma_without_tab", "a,b\nc,d\n", "a,b\nc,d\n"},
        {"title_line_before_tab_columns", "2024年行情\n代码\t名称\n", "2024年行情,\n代码,名称\n"},
        {"neither_one_field_per_line", "第一行 a;b\n第二行\n", "第一行 a;b\n第二行\n"},
        {"first_empty_lines_skipped", "\n\na\tb\n", ",\n,\na,b\n"},
    };
    expect_cases(cases);
}

// Quotes are removed on reading, and table_csv adds them back only for a comma, quote or line
// break. A tab inside quotes therefore comes out unquoted. An unclosed quote swallows the rest of
// the file, line feeds included.
TEST(text_reader, QuotingAndLineEnds) {
    const TextCase cases[] = {
        {"quoted_delimiter", "\"a,b\",c\n", "\"a,b\",c\n"},
        {"doubled_quote", "\"say \"\"hi\"\"\",x\n", "\"say \"\"hi\"\"\",x\n"},
        {"line_break_inside_quotes", "\"line1\r\nline2\",x\r\ny,z\r\n", "\"line1\r\nline2\",x\ny,z\n"},
        {"tab_inside_quotes", "\"a\tb\"\tc\n", "a\tb,c\n"},
        {"text_after_closing_quote", "\"ab\"cd,e\n", "abcd,e\n"},
        {"unclosed_quote_runs_to_the_end", "a,\"b\nc,d\n", "a,\"b\nc,d\n\"\n"},
        {"empty_quoted_field", "\"\",x\n", ",x\n"},
        {"crlf", "a,b\r\nc,d\r\n", "a,b\nc,d\n"},
        {"cr_only", "a,b\rc,d\r", "a,b\nc,d\n"},
        {"mixed_line_ends", "a\rb\nc\r\nd", "a\nb\nc\nd\n"},
    };
    expect_cases(cases);
}

// found is overwritten by each read, so each expectation checks the read just before it.
TEST(text_reader, SaysWhatTheFileWas) {
    std::string found;
    read_text(gb18030("代码\t名称\n"), &found);
    EXPECT_EQ(found, "纯文本（以制表符分隔，GB18030 编码）");
    read_text("a,b\n", &found);
    EXPECT_EQ(found, "纯文本（以逗号分隔，UTF-8 编码）");
    read_text(utf16_with_bom("说明\n"), &found);
    EXPECT_EQ(found, "纯文本（每行一个字段，UTF-16LE 编码）");
}

// Strings with embedded NUL bytes are built with an explicit length. Each case must fail with
// not_workbook specifically, not merely fail.
TEST(text_reader, RefusesWhatIsNoText) {
    const std::pair<const char*, std::string> cases[] = {
        {"nul_byte", std::string("a\tb\n\0c\td\n", 10)},
        {"invalid_gb18030", "a\tb\n\xFF\xFE\xFD\n"},
        {"utf8_bom_with_invalid_bytes",
         "\xEF\xBB\xBF"
         "a\t\xC0\xAF\n"},
        {"utf16_lone_surrogate", std::string("\xFF\xFE"
                                             "a\0\x00\xD8\x62\0",
                                             8)},
        {"utf16_nul_character", std::string("\xFF\xFE"
                                            "a\0\0\0",
                                            6)},
    };
    for (const auto& [name, content] : cases) {
        try {
            read_text(content);
            ADD_FAILURE() << name << " was read";
        } catch (const workbook::Error& error) {
            EXPECT_EQ(error.kind(), ErrorKind::not_workbook) << name << ": " << error.message();
        }
    }
}

// Delimited text always reports one sheet, so asking for sheet 2 must raise no_such_sheet.
TEST(text_reader, OneSheetNamedSheet1) {
    workbook::MemoryBudget budget;
    const std::string content = "a\n";
    EXPECT_EQ(workbook::text::reader.sheet_names(workbook::Source::memory(bytes_of(content)), budget),
              std::vector<std::string>{"Sheet1"});
    workbook::SheetRequest request{budget, workbook::SheetChoice{2, {}}};
    try {
        workbook::read_with(workbook::text::reader, workbook::Source::memory(bytes_of(content)), request);
        ADD_FAILURE() << "a second sheet was read";
    } catch (const workbook::Error& error) {
        EXPECT_EQ(error.kind(), ErrorKind::no_such_sheet);
    }
}

// A field of 8 << 20 bytes must be read whole under the default 64 MiB budget and must be refused
// as too_large under a 4 MiB budget.
TEST(text_reader, LongLineWithinTheBudgetOrTooLarge) {
    const std::string line = "x\t" + std::string(std::size_t{8} << 20U, 'y') + "\n";
    const workbook::Table table = read_text(line);
    EXPECT_EQ(table.row_count(), 1U);
    EXPECT_EQ(table.cells_of_row(0).at(1).text.size(), std::size_t{8} << 20U);
    try {
        read_text(line, nullptr, std::size_t{4} << 20U);
        ADD_FAILURE() << "the line passed a budget smaller than itself";
    } catch (const workbook::Error& error) {
        EXPECT_EQ(error.kind(), ErrorKind::too_large);
    }
}

// max_columns + 1 tabs put "x" in field max_columns + 2, past the last column allowed.
TEST(text_reader, TooManyColumnsIsTooLarge) {
    const std::string line(workbook::max_columns + 1, '\t');
    try {
        read_text(line + "x\n");
        ADD_FAILURE() << "a field past the last column was read";
    } catch (const workbook::Error& error) {
        EXPECT_EQ(error.kind(), ErrorKind::too_large);
    }
}

}  // namespace

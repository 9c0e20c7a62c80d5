// The reading entry: files are told apart by content, not name, and every error
// leaves with the file's path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "support/text_encodings.hpp"
#include "support/xlsx_builder.hpp"
#include "workbook/error.hpp"
#include "workbook/read.hpp"
#include "xls/biff_writer.hpp"
#include "xls/old_biff_writer.hpp"
#include "xlsx/table_grid.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::Grid;
using test_support::XlsxBuilder;
using workbook::ErrorKind;

// Gives each test its own empty folder under the system temp directory, named after its suite and
// test, so that tests never share files.
class ReadEntry : public testing::Test {
protected:
    void SetUp() override {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = "read_entry_" + std::string(info->test_suite_name()) + "_" + info->name();
        // Parameterised suites and tests have names with a slash, as in read_content/ReadContent,
        // and a slash would turn the folder name into a nested path.
        std::replace(name.begin(), name.end(), '/', '_');
        folder_ = fs::temp_directory_path() / name;
        // Removing the folder first clears what an earlier interrupted run left there.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override {
        std::error_code ignored;
        // UnreadableFile strips every permission from locked.xlsx, so they are restored first to
        // let remove_all delete it. The error_code overloads keep cleanup from throwing when a
        // test never made that file.
        fs::permissions(folder_ / "locked.xlsx", fs::perms::owner_all, ignored);
        fs::remove_all(folder_, ignored);
    }

    // Writes the content byte for byte in binary mode and returns the full path.
    fs::path write(const fs::path& name, std::string_view content) const {
        const fs::path path = folder_ / name;
        std::ofstream out(path, std::ios::binary);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        return path;
    }

    // Returns the workbook::Error that read_sheet throws. If read_sheet throws nothing, the test
    // is marked failed and a placeholder damaged error comes back, so the caller's checks still
    // run. Other exception types pass through.
    static workbook::Error read_error(const fs::path& path, const workbook::ReadOptions& options = {}) {
        try {
            workbook::read_sheet(path, options);
        } catch (const workbook::Error& error) {
            return error;
        }
        ADD_FAILURE() << "no error for " << path;
        return workbook::Error(ErrorKind::damaged, "");
    }

    // The path as UTF-8 in a std::string, the form the error's path and message are compared
    // against. u8string gives UTF-8 whatever the narrow encoding of the platform.
    static std::string utf8(const fs::path& path) {
        const std::u8string text = path.u8string();
        return {text.begin(), text.end()};
    }

    fs::path folder_;
};

// Test names start with the area, so that CTest can pick them out.
using read_entry = ReadEntry;

TEST_F(read_entry, ReadsAnXlsxWhateverItsName) {
    const std::string package =
        XlsxBuilder()
            .sheet_data(R"(<row r="1"><c r="A1"><v>1</v></c><c r="B1" t="inlineStr"><is><t>二</t></is></c></row>)")
            .bytes();
    for (const char* name : {"报表 一.xlsx", "report.xls", "no_extension"}) {
        // The literal's bytes are taken as UTF-8 through char8_t, so fs::path does not read them
        // in the narrow encoding.
        const fs::path path = write(fs::path(std::u8string(reinterpret_cast<const char8_t*>(name))), package);
        EXPECT_EQ(test_support::table_grid(workbook::read_sheet(path)), (Grid{{"1", "二"}})) << name;
    }
}

// Copies the byte vector into a std::string for write.
std::string as_string(const xls_test::Bytes& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

TEST_F(read_entry, ReadsAnXlsWhateverItsName) {
    using namespace xls_test;
    // The number sits at row 0, column 0 and the label at row 1, column 1, so the grid fills the
    // other two corners with empty strings.
    const Bytes book =
        xls_file(8, xf(0, true) + xf(0), {{u"Sheet1", 0, 0x0010, number(0, 0, 1, 1.5) + label8(1, 1, u"二")}});
    for (const char* name : {"old.xls", "old.xlsx"}) {
        const fs::path path = write(name, as_string(book));
        EXPECT_EQ(test_support::table_grid(workbook::read_sheet(path)), (Grid{{"1.5", ""}, {"", "二"}})) << name;
    }
}

// An Excel 4.0 worksheet file: its one sheet is named after the file, as Excel shows it.
TEST_F(read_entry, ReadsABiff4WorksheetFile) {
    const std::string bof("\x09\x04\x06\x00\x00\x00\x10\x00\x00\x00", 10);
    const std::string codepage_936("\x42\x00\x02\x00\xA8\x03", 6);
    const std::string number("\x03\x02\x0E\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xF8\x3F", 18);
    const std::string label("\x04\x02\x0A\x00\x00\x00\x01\x00\x00\x00\x02\x00\xB6\xFE", 14);
    const std::string eof("\x0A\x00\x00\x00", 4);
    // The sheet name is expected to come from the file's stem, 季度, which the test checks through
    // sheet_names.
    const fs::path path = write(fs::path(u8"季度.xls"), bof + codepage_936 + number + label + eof);
    EXPECT_EQ(test_support::table_grid(workbook::read_sheet(path)), (Grid{{"1.5", "二"}}));
    EXPECT_EQ(workbook::sheet_names(path), (std::vector<std::string>{"季度"}));
}

// Every kind of bare record stream is told by its first BOF record and read.
TEST_F(read_entry, ReadsBareBiffStreams) {
    using namespace xls_test;
    // Each file is a bare record stream at a different BIFF version, and each holds only 1.5 in
    // A1.
    const std::vector<std::pair<const char*, Bytes>> files = {
        {"biff4_workbook.xls", biff4_workbook({}, {{"A", 0x0010, xf_old(4, 0) + number(0, 0, 0, 1.5)}})},
        {"biff5_stream.xls", workbook_stream(5, xf(0), {{u"Sheet1", 0, 0x0010, number(0, 0, 0, 1.5)}})},
        {"biff8_stream.xls", workbook_stream(8, xf(0), {{u"Sheet1", 0, 0x0010, number(0, 0, 0, 1.5)}})},
        {"biff2.xls", worksheet_file(2, number2(0, 0, 0, 1.5))},
    };
    for (const auto& [name, bytes] : files) {
        const fs::path path = write(name, as_string(bytes));
        EXPECT_EQ(test_support::table_grid(workbook::read_sheet(path)), (Grid{{"1.5"}})) << name;
    }
}

// A compound file holding only the two stream names with filler contents must give an encrypted
// error that carries the path.
TEST_F(read_entry, EncryptedPackageInACompoundFile) {
    const xls_test::CompoundFile file = xls_test::build_compound_file(
        {{u"EncryptionInfo", xls_test::Bytes(64, std::byte{4})}, {u"EncryptedPackage", xls_test::Bytes(512)}});
    const fs::path path = write("secret.xlsx", as_string(file.bytes));
    const workbook::Error error = read_error(path);
    EXPECT_EQ(error.kind(), ErrorKind::encrypted) << error.message();
    EXPECT_EQ(error.path(), utf8(path));
}

// One file content for read_content, with the error kind expected. cause_part is matched as a
// substring, so an empty one accepts any cause.
struct ContentCase {
    std::string name;
    std::string content;
    ErrorKind kind;
    std::string cause_part;  // what the cause must say
};

// Lets gtest print a case by its name.
std::ostream& operator<<(std::ostream& out, const ContentCase& c) {
    return out << c.name;
}

// A linear congruential sequence with a fixed seed of 12345, keeping the top byte of each state,
// so the 4096 bytes are the same on every run.
std::string random_bytes() {
    std::string bytes(4096, '\0');
    std::uint32_t state = 12345;
    for (char& c : bytes) {
        state = state * 1664525U + 1013904223U;
        c = static_cast<char>(state >> 24U);
    }
    return bytes;
}

// utf16_with_bom gives the text with a two-byte byte order mark. Dropping those two bytes gives
// the same text unmarked.
std::string utf16le(std::string_view ascii, bool mark) {
    std::string bytes = test_support::utf16_with_bom(ascii);
    return mark ? bytes : bytes.substr(2);
}

// Report generators write the XML spreadsheet in many ways; the content tells it, whatever the name.
TEST_F(read_entry, ReadsAnXmlSpreadsheetWhateverItsName) {
    // One sheet S with a number and a boolean. The Boolean 1 must read as TRUE.
    const std::string table =
        "<Worksheet ss:Name=\"S\"><Table><Row><Cell><Data ss:Type=\"Number\">1</Data></Cell>"
        "<Cell><Data ss:Type=\"Boolean\">1</Data></Cell></Row></Table></Worksheet>";
    const std::string root =
        "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
        "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">" +
        table + "</Workbook>";
    // regex_replace puts ss: after the "<" or "</" of every Worksheet, Table, Row, Cell and Data
    // tag. Attributes stay as they are, so this form differs from the plain one only in its tag
    // names.
    const std::string prefixed = "<ss:Workbook xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">" +
                                 std::regex_replace(table, std::regex("<(/?)(W|T|R|C|D)"), "<$1ss:$2") +
                                 "</ss:Workbook>";
    const std::string declaration = "<?xml version=\"1.0\"?>\r\n";
    const std::string mso = "<?mso-application progid=\"Excel.Sheet\"?>\r\n";
    // A 20000-byte comment pushes the root element far from the start of the file.
    const std::string long_comment = "<!-- " + std::string(20000, 'x') + " -->\n";
    const std::vector<std::pair<std::string, std::string>> forms = {
        {"plain", declaration + mso + root},
        {"without_declaration", root},
        {"utf8_mark", "\xEF\xBB\xBF" + declaration + mso + root},
        {"utf16_mark", utf16le("<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + mso + root, true)},
        {"utf16_without_mark", utf16le("<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + mso + root, false)},
        {"prefixed_root", declaration + prefixed},
        {"long_preamble", declaration + mso + long_comment + root},
        {"comment_before_the_root", declaration + "<!-- x -->\n" + root},
    };
    // Each of the eight forms is written under both an .xls and an .xlsx name. The form's name is
    // the prefix, so the sixteen files never overwrite each other.
    for (const auto& [form, content] : forms) {
        for (const char* name : {"report.xls", "report.xlsx"}) {
            const fs::path path = write(form + name, content);
            EXPECT_EQ(test_support::table_grid(workbook::read_sheet(path)), (Grid{{"1", "TRUE"}})) << form << name;
            EXPECT_EQ(workbook::sheet_names(path), std::vector<std::string>{"S"}) << form << name;
        }
    }
}

// Combines the temp-folder fixture with a ContentCase parameter.
class ReadContent : public ReadEntry, public testing::WithParamInterface<ContentCase> {};

// Every case is written as book.xls, so the name never tells the format. The error must carry the
// path both in path() and in its message.
TEST_P(ReadContent, IsToldApartByItsBytes) {
    const ContentCase& c = GetParam();
    const fs::path path = write("book.xls", c.content);
    const workbook::Error error = read_error(path);
    EXPECT_EQ(error.kind(), c.kind) << error.message();
    EXPECT_NE(error.cause().find(c.cause_part), std::string::npos) << error.cause();
    EXPECT_EQ(error.path(), utf8(path));
    EXPECT_NE(error.message().find(utf8(path)), std::string::npos) << error.message();
}

// Contents that are not workbooks must say what they lack or what they are. One case has a NUL
// only after 9000 bytes of text. The ODS and XLSB zips are unsupported rather than unknown, and
// damaged workbooks of each kind give damaged.
INSTANTIATE_TEST_SUITE_P(
    read_content, ReadContent,
    testing::Values(
        ContentCase{"empty", "", ErrorKind::not_workbook, "空"},
        ContentCase{"mhtml_without_a_table",
                    "MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=\"b\"\r\n\r\n--b\r\n",
                    ErrorKind::not_workbook, "表格"},
        ContentCase{"web_page_without_a_table", "<html><body><p>说明</p></body></html>", ErrorKind::not_workbook,
                    "表格"},
        ContentCase{"text_with_a_nul_past_the_sniffed_start", std::string(9000, 'a') + "\n" + std::string(1, '\0'),
                    ErrorKind::not_workbook, "NUL"},
        ContentCase{"text_that_is_no_gb18030", "a\tb\n\xFF\xFF\n", ErrorKind::not_workbook, "GB18030"},
        ContentCase{"xml", "<?xml version=\"1.0\"?>\n<root><item/></root>", ErrorKind::not_workbook, "XML"},
        ContentCase{"random_bytes", random_bytes(), ErrorKind::not_workbook, "无法识别"},
        ContentCase{"xml_with_workbook_in_another_namespace",
                    "<?xml version=\"1.0\"?>\n<Workbook xmlns=\"urn:other\"><!-- "
                    "urn:schemas-microsoft-com:office:spreadsheet --></Workbook>",
                    ErrorKind::not_workbook, "XML"},
        // A bare BIFF stream goes to the .xls reader, which finds a record running past the end.
        ContentCase{"bare_biff2_goes_to_the_xls_reader",
                    std::string("\x09\x00\x04\x00\x02\x00\x10\x00\x03\x00\xFF\x00", 12), ErrorKind::damaged, ""},
        ContentCase{"bare_biff4_goes_to_the_xls_reader",
                    std::string("\x09\x04\x06\x00\x00\x00\x10\x00\x00\x00\x03\x02\xFF\x00", 14), ErrorKind::damaged,
                    ""},
        ContentCase{"ods_zip",
                    XlsxBuilder::bare()
                        .part("mimetype", "application/vnd.oasis.opendocument.spreadsheet")
                        .part("content.xml", "<x/>")
                        .bytes(),
                    ErrorKind::unsupported, ".ods"},
        ContentCase{"xlsb_zip",
                    XlsxBuilder()
                        .remove("xl/workbook.xml")
                        .part("_rels/.rels",
                              "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                              "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                              "relationships/officeDocument\" Target=\"xl/workbook.bin\"/></Relationships>")
                        .part("xl/workbook.bin", "\x83\x01")
                        .bytes(),
                    ErrorKind::unsupported, ".xlsb"},
        ContentCase{"zip_without_workbook", XlsxBuilder::bare().part("photo.jpg", "\xFF\xD8\xFF").bytes(),
                    ErrorKind::not_workbook, "zip"},
        ContentCase{"truncated_xlsx", XlsxBuilder().bytes().substr(0, 300), ErrorKind::damaged, ""},
        ContentCase{"malformed_xml", XlsxBuilder().sheet_data("<row><c><v>1</v></row>").bytes(), ErrorKind::damaged,
                    "XML"},
        ContentCase{"compound_file_goes_to_the_xls_reader",
                    std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, '\x01'), ErrorKind::damaged,
                    ""}),
    [](const testing::TestParamInfo<ContentCase>& info) { return info.param.name; });

// A content that read_sheet converts rather than reads as a workbook, with its expected first
// cell. found is the description read_sheet stores through ReadOptions::found.
struct ConvertedCase {
    std::string name;
    std::string content;
    std::string first_cell;
    std::string found;  // what read_sheet says the file was
};

std::ostream& operator<<(std::ostream& out, const ConvertedCase& c) {
    return out << c.name;
}

class ReadConverted : public ReadEntry, public testing::WithParamInterface<ConvertedCase> {};

// Web pages and text under an Excel name are read, and the read says what they were.
TEST_P(ReadConverted, WebPagesAndTextAreRead) {
    const ConvertedCase& c = GetParam();
    const fs::path path = write("book.xls", c.content);
    std::string found;
    workbook::ReadOptions options;
    // Pointing found at a local string asks read_sheet to report what kind of file it took the
    // content for.
    options.found = &found;
    const workbook::Table table = workbook::read_sheet(path, options);
    // ASSERT stops the test on an empty table before cells_of_row(0).at(0) is reached.
    ASSERT_FALSE(table.empty());
    EXPECT_EQ(table.cells_of_row(0).at(0).text, c.first_cell);
    EXPECT_EQ(found, c.found);
}

// Each case is again written as book.xls. The expected description names the file kind and, for
// text, how fields are separated and which encoding was found, including a BOM-marked UTF-16LE
// tab-separated file.
INSTANTIATE_TEST_SUITE_P(
    read_converted, ReadConverted,
    testing::Values(
        ConvertedCase{"html", "<!DOCTYPE html><html><body><table><tr><td>1</td></tr></table></body></html>", "1",
                      "网页（HTML，UTF-8 编码）"},
        ConvertedCase{"html_saved_by_a_report_system",
                      "\xEF\xBB\xBF\r\n  <html xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
                      "xmlns:x=\"urn:schemas-microsoft-com:office:excel\"><head><meta charset=\"utf-8\"></head>"
                      "<body><table><tr><td>1</td></tr></table></body></html>",
                      "1", "网页（HTML，UTF-8 编码）"},
        ConvertedCase{"html_table_after_a_comment", "<!-- export -->\n<table><tr><td>x</td></tr></table>", "x",
                      "网页（HTML，UTF-8 编码）"},
        ConvertedCase{"mhtml",
                      "MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=\"b\"\r\n\r\n--b\r\n"
                      "Content-Type: text/html; charset=utf-8\r\n\r\n<table><tr><td>m</td></tr></table>\r\n--b--\r\n",
                      "m", "单个文件网页（MHTML）"},
        ConvertedCase{"plain_text", "这是一段说明文字\n第二行\n", "这是一段说明文字",
                      "纯文本（每行一个字段，UTF-8 编码）"},
        ConvertedCase{"gbk_text", "\xC4\xE3\xBA\xC3\xA3\xAC\xCA\xC0\xBD\xE7\r\n", "你好，世界",
                      "纯文本（每行一个字段，GB18030 编码）"},
        ConvertedCase{"csv", "name,age\n张三,30\n李四,41", "name", "纯文本（以逗号分隔，UTF-8 编码）"},
        ConvertedCase{"tab_separated_utf16", test_support::utf16_with_bom("a\tb\r\n1\t2\r\n"), "a",
                      "纯文本（以制表符分隔，UTF-16LE 编码）"}),
    [](const testing::TestParamInfo<ConvertedCase>& info) { return info.param.name; });

// A real xlsx must leave the sentinel in found untouched, since nothing is converted.
TEST_F(read_entry, WorkbooksSayNothingOfWhatTheyWere) {
    const fs::path path = write("book.xlsx", XlsxBuilder().bytes());
    std::string found = "unchanged";
    workbook::ReadOptions options;
    options.found = &found;
    workbook::read_sheet(path, options);
    EXPECT_EQ(found, "unchanged");
}

// A directory with a workbook's name must be refused as not a workbook, with a cause that mentions
// a folder.
TEST_F(read_entry, DirectoryIsNoWorkbook) {
    fs::create_directories(folder_ / "folder.xlsx");
    const workbook::Error error = read_error(folder_ / "folder.xlsx");
    EXPECT_EQ(error.kind(), ErrorKind::not_workbook);
    EXPECT_NE(error.cause().find("文件夹"), std::string::npos) << error.cause();
    EXPECT_EQ(error.path(), utf8(folder_ / "folder.xlsx"));
}

// The file is never written, so the read meets a missing path, and the message must name that
// path.
TEST_F(read_entry, MissingFile) {
    const fs::path path = folder_ / fs::path(u8"不存在.xlsx");
    const workbook::Error error = read_error(path);
    EXPECT_EQ(error.kind(), ErrorKind::missing);
    EXPECT_EQ(error.path(), utf8(path));
    EXPECT_NE(error.message().find(utf8(path)), std::string::npos) << error.message();
}

TEST_F(read_entry, UnreadableFile) {
    const fs::path path = write("locked.xlsx", XlsxBuilder().bytes());
    fs::permissions(path, fs::perms::none);
    // Some users can still open a file with no permission bits, so the test tries a plain open and
    // skips when the file is still readable.
    if (std::ifstream(path).is_open()) {
        GTEST_SKIP() << "this user reads files whatever their permissions";
    }
    const workbook::Error error = read_error(path);
    EXPECT_EQ(error.kind(), ErrorKind::no_permission);
    EXPECT_EQ(error.path(), utf8(path));
}

// 2000 rows of 200-character strings are 400000 bytes of text, beyond a 64 KiB (65536 byte)
// budget. The limited read must fail as too_large, while a default read gets all 2000 rows.
TEST_F(read_entry, MemoryBudgetStopsALargeSheet) {
    std::string rows;
    for (int row = 1; row <= 2000; ++row) {
        rows += "<row r=\"" + std::to_string(row) + "\"><c t=\"inlineStr\"><is><t>" + std::string(200, 'x') +
                "</t></is></c></row>";
    }
    const fs::path path = write("big.xlsx", XlsxBuilder().sheet_data(rows).bytes());
    const workbook::Error error = read_error(path, workbook::ReadOptions{.memory_budget = 64 * 1024, .sheet = {}});
    EXPECT_EQ(error.kind(), ErrorKind::too_large);
    EXPECT_EQ(error.path(), utf8(path));
    EXPECT_EQ(test_support::table_grid(workbook::read_sheet(path)).size(), 2000U);
}

}  // namespace

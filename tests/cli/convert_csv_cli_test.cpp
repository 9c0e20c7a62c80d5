/*
 * Runs the built command-line converter as a child process and checks its exit codes, the CSV it
 * writes beside each workbook, and what it prints on standard error and standard output. Each
 * fixture test builds workbooks in a fresh temporary folder, runs the program on their paths, then
 * reads back the file named by output_of. Exit code 0 means every file converted, 1 that at least
 * one file failed while the rest still ran, and 2 a wrong usage. Every log line on standard error
 * appears twice: once with its level and logger prefix, once as the bare message.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "conversion/job.hpp"
#include "conversion/temp_folder.hpp"
#include "support/process.hpp"
#include "support/seconds_pattern.hpp"
#include "support/xlsx_builder.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::read_bytes;
using test_support::run_process;
using test_support::seconds_pattern;
using test_support::shown_path;
using test_support::utf8_path;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;

// Works in `folder` while alive; the children started meanwhile inherit it.
class WorkingDirectory {
public:
    // The directory in use is recorded before the change, so the destructor can return to it;
    // fs::current_path throws if `folder` cannot be entered.
    explicit WorkingDirectory(const fs::path& folder) : before_(fs::current_path()) { fs::current_path(folder); }
    ~WorkingDirectory() { fs::current_path(before_); }
    // Copying and moving are deleted, so exactly one object restores the directory, and it does so
    // once.
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;
    WorkingDirectory(WorkingDirectory&&) = delete;
    WorkingDirectory& operator=(WorkingDirectory&&) = delete;

private:
    fs::path before_;
};

// The program under test, as named by the CONVERT_CSV_CLI macro.
constexpr const char* cli = CONVERT_CSV_CLI;

// Row 1 puts a Chinese inline string beside a number; row 2 has one cell holding a comma and
// quotes, and no B2 cell.
constexpr std::string_view sheet_rows =
    R"(<row r="1"><c r="A1" t="inlineStr"><is><t>名称</t></is></c><c r="B1"><v>42</v></c></row>)"
    R"(<row r="2"><c r="A2" t="inlineStr"><is><t>x,"y"</t></is></c></row>)";
// Records end in CRLF; the cell with a comma is quoted with each inner quote doubled, and row 2
// gets a trailing empty field to match the two columns of row 1.
constexpr std::string_view sheet_csv = "名称,42\r\n\"x,\"\"y\"\"\",\r\n";

// Appends the fixed output suffix to a path stripped of its extension: ".../report" gives the name
// the converter writes for "report.xlsx".
std::string output_of(const std::string& base) {
    return base + std::string(conversion::output_suffix);
}

class cli_Convert : public testing::Test {
protected:
    test_support::TempFolder folder;

    // Writes the good sheet under `name` in the temporary folder and returns the path with '/'
    // separators; a subfolder in `name` must already exist.
    std::string good_workbook(const std::string& name) {
        std::string path = folder.text() + "/" + name;
        test_support::XlsxBuilder().sheet_data(sheet_rows).write(utf8_path(path));
        return path;
    }
};

TEST_F(cli_Convert, ConvertsAFileAndLogsTwoLinesPerRecord) {
    const std::string input = good_workbook("report.xlsx");
    // The output path in the form the messages show it, through shown_path.
    const std::string output = shown_path(output_of(folder.text() + "/report"));

    const auto result = run_process(cli, {input});

    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(read_bytes(utf8_path(output)), sheet_csv);
    // StartsWith ties the reading line to the very start of standard error, and the "$" in the
    // regex below ties the elapsed-time line to its end.
    EXPECT_THAT(result.err, StartsWith("INFO:convert_csv:正在读取文件…\n正在读取文件…\n"));
    EXPECT_THAT(result.err, HasSubstr("\nINFO:convert_csv:文件转档中…\n文件转档中…\n"));
    EXPECT_THAT(result.err, HasSubstr("\nGOOD:convert_csv:你的文件已经成功转档为utf8格式的csv档案\n"
                                      "你的文件已经成功转档为utf8格式的csv档案\n"));
    EXPECT_THAT(result.err, HasSubstr("\nWARNING:convert_csv:转出档案:" + output + "\n转出档案:" + output + "\n"));
    EXPECT_THAT(result.err, testing::ContainsRegex("\nWARNING:convert_csv:转出成功：共使用" + seconds_pattern +
                                                   "秒转出文件\n转出成功：共使用" + seconds_pattern + "秒转出文件\n$"));
    // The table's rendering goes to standard output.
    EXPECT_THAT(result.out, HasSubstr("名称"));
}

// The second file carries xlsx content under a ".xls" name and still converts to the same CSV.
TEST_F(cli_Convert, ConvertsEveryFileInTurn) {
    const std::string first = good_workbook("one.xlsx");
    const std::string second = good_workbook("two.xls");

    const auto result = run_process(cli, {first, second});

    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(read_bytes(utf8_path(output_of(folder.text() + "/one"))), sheet_csv);
    EXPECT_EQ(read_bytes(utf8_path(output_of(folder.text() + "/two"))), sheet_csv);
    // The first file's output line comes before the second's, so the files run in the order given
    // on the command line.
    EXPECT_LT(result.err.find("转出档案:" + shown_path(output_of(folder.text() + "/one"))),
              result.err.find("转出档案:" + shown_path(output_of(folder.text() + "/two"))));
}

// The first file fails the case-sensitive extension check and the second is unreadable, yet the
// third still converts; neither failed file leaves a CSV, and the run exits 1.
TEST_F(cli_Convert, AFailedFileMakesTheExitOneAndTheRunGoesOn) {
    const std::string wrong = good_workbook("wrong.XLSX");
    const std::string damaged = folder.text() + "/damaged.xlsx";
    // Bytes the reader cannot take as a workbook; as their own text says, they are no zip.
    test_support::write_bytes(utf8_path(damaged), "PK\x03\x04 no zip after all");
    const std::string good = good_workbook("good.xlsx");

    const auto result = run_process(cli, {wrong, damaged, good});

    EXPECT_EQ(result.exit_code, 1) << result.err;
    EXPECT_EQ(read_bytes(utf8_path(output_of(folder.text() + "/good"))), sheet_csv);
    EXPECT_FALSE(fs::exists(utf8_path(output_of(folder.text() + "/wrong"))));
    EXPECT_FALSE(fs::exists(utf8_path(output_of(folder.text() + "/damaged"))));
    EXPECT_THAT(result.err,
                HasSubstr("ERROR:convert_csv:档名：" + shown_path(wrong) + "\n档名：" + shown_path(wrong) + "\n"));
    EXPECT_THAT(result.err, HasSubstr("ERROR:convert_csv:检测异常：选择的文件格式(非xlsx或xls)错误。\n"));
    EXPECT_THAT(result.err, HasSubstr("ERROR:convert_csv:转档失败："));
    EXPECT_THAT(result.err,
                HasSubstr("Traceback (conversion failed):\n  stage: reading " + shown_path(damaged) + "\n"));
}

TEST_F(cli_Convert, OnlyFailuresGiveExitOne) {
    // A missing file and a name that is no workbook each give exit 1, the failure code, not the
    // usage code 2.
    EXPECT_EQ(run_process(cli, {folder.text() + "/absent.xlsx"}).exit_code, 1);
    EXPECT_EQ(run_process(cli, {folder.text() + "/notes.txt"}).exit_code, 1);
}

TEST_F(cli_Convert, PathWithChineseSpacesQuotesAndBrackets) {
#ifdef _WIN32
    // Windows forbids '"', '|', '*' and '?' in names; '%' and '^' trouble cmd instead.
    const std::string sub = "数据 [1] (2) {3} 'a' $HOME `x` ;& %PATH% ^";
#else
    // Characters that shells treat specially; the test shows the arguments reach the program
    // unchanged.
    const std::string sub = "数据 [1] (2) {3} 'a' \"b\" $HOME `x` ;&|*?";
#endif
    // The subfolder must exist before good_workbook writes into it.
    fs::create_directory(utf8_path(folder.text() + "/" + sub));
    const std::string input = good_workbook(sub + "/报表 【一】.xlsx");

    const auto result = run_process(cli, {input});

    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(read_bytes(utf8_path(output_of(folder.text() + "/" + sub + "/报表 【一】"))), sheet_csv);
}

TEST_F(cli_Convert, DoubleDashEndsTheOptions) {
    // Without "--" a name that starts with a dash is taken for an option.
    const std::string input = good_workbook("-report.xlsx");

    // Given without "--", the relative name is refused as an unknown option, with usage exit 2.
    const auto refused = run_process(cli, {"-report.xlsx"});
    EXPECT_EQ(refused.exit_code, 2);

    // After "--" both arguments are files; "--help" is relative, so the message names it under the
    // current directory, as checked below.
    const auto result = run_process(cli, {"--", input, "--help"});
    EXPECT_EQ(result.exit_code, 1) << "\"--help\" after \"--\" is a file and fails the check";
    EXPECT_EQ(read_bytes(utf8_path(output_of(folder.text() + "/-report"))), sheet_csv);
    EXPECT_THAT(result.err, HasSubstr("档名：" + shown_path(fs::current_path().generic_string() + "/--help") + "\n"));
}

TEST_F(cli_Convert, MessagesNameTheFileByItsFullPath) {
    const std::string damaged = folder.text() + "/trunc.xlsx";
    test_support::write_bytes(utf8_path(damaged), "PK\x03\x04 cut short");
    const std::string wrong = good_workbook("wrong.XLSX");
    const std::string good = good_workbook("good.xlsx");
    // Beside the folder: on Windows the working directory may be on another drive.
    const WorkingDirectory beside(folder.path().parent_path());
    // Turns a full path into one relative to the new working directory, which is what a user would
    // type.
    const auto typed = [](const std::string& path) {
        return fs::relative(utf8_path(path), fs::current_path()).string();
    };
    // Guards that the typed path really is relative, so the test would catch the program echoing
    // it back.
    ASSERT_FALSE(typed(damaged).starts_with('/'));

    // The "./" on the wrong file must vanish from its message, since the expected text is the full
    // path.
    const auto result = run_process(cli, {typed(damaged), "./" + typed(wrong), typed(good)});

    EXPECT_EQ(result.exit_code, 1) << result.err;
    EXPECT_THAT(result.err, HasSubstr("转档失败：文件 " + shown_path(damaged) + " "));
    EXPECT_THAT(result.err, HasSubstr("stage: reading " + shown_path(damaged) + "\n"));
    EXPECT_THAT(result.err, HasSubstr("档名：" + shown_path(wrong) + "\n"));
    EXPECT_THAT(result.err, HasSubstr("转出档案:" + shown_path(output_of(folder.text() + "/good")) + "\n"));
}

// On Windows its users type '\': the messages show it back, whichever separator
// was typed, while the window keeps its file dialog's '/'.
TEST_F(cli_Convert, MessagesShowThePathWithTheSystemsSeparators) {
    // The folder exists but the file does not, so the failure is one of a missing file.
    const std::string missing = folder.text() + "/银行/报表.xls";
    fs::create_directory(utf8_path(folder.text() + "/银行"));
    // The path is typed once with '/' and once in shown form; both must give the same messages.
    for (const std::string& typed : {missing, shown_path(missing)}) {
        SCOPED_TRACE(typed);
        const auto result = run_process(cli, {typed});
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_THAT(result.err, HasSubstr("ERROR:convert_csv:转档失败：找不到文件 " + shown_path(missing) + "。\n"));
        EXPECT_THAT(result.err, HasSubstr("  stage: reading " + shown_path(missing) + "\n"));
    }
}

TEST(cli_Usage, WrongUsageExitsTwoWithAUsageLine) {
    // No arguments, a lone "--" with no file, unknown long and short options, a bare "-", and an
    // option after a file all count as wrong usage.
    const std::vector<std::vector<std::string>> cases = {
        {}, {"--"}, {"--bogus"}, {"-x", "a.xlsx"}, {"-"}, {"a.xlsx", "--verbose"},
    };
    for (const auto& arguments : cases) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        const auto result = run_process(cli, arguments);
        EXPECT_EQ(result.exit_code, 2);
        EXPECT_THAT(result.err, HasSubstr("usage: convert_csv_cli"));
        // Usage errors write nothing to standard output, only to standard error.
        EXPECT_THAT(result.out, IsEmpty());
    }
}

TEST(cli_Usage, HelpGoesToStandardOutputInChineseAndEnglish) {
    // Both spellings exit 0 and print their help only on standard output.
    for (const std::string option : {"--help", "-h"}) {
        SCOPED_TRACE(option);
        const auto result = run_process(cli, {option});
        EXPECT_EQ(result.exit_code, 0);
        EXPECT_THAT(result.out, HasSubstr("usage: convert_csv_cli"));
        EXPECT_THAT(result.out, HasSubstr("用法"));
        EXPECT_THAT(result.out, HasSubstr("Converts the first worksheet"));
        EXPECT_THAT(result.out, HasSubstr(std::string(conversion::output_suffix)));
        EXPECT_THAT(result.err, IsEmpty());
    }
}

}  // namespace

/*
 * Tests run_job, and the staged and budgeted forms of convert, on workbooks built in a temporary
 * folder. Logging goes to a captured logger whose records are read back as level-and-text pairs. A
 * converted job logs six lines in a fixed order, writes the CSV beside its input, writes a preview
 * and leaves the trace empty. A failed job ends with one error line and a traceback naming its
 * stage and kind, and leaves no stray file. The staged form stops before the output file is
 * committed: the caller commits it, and finish_staged logs the rest.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "conversion/capture_handler.hpp"
#include "conversion/job.hpp"
#include "conversion/temp_folder.hpp"
#include "logging/program_logging.hpp"
#include "preview/preview.hpp"
#include "support/seconds_pattern.hpp"
#include "support/xlsx_builder.hpp"
#include "workbook/error.hpp"
#include "workbook/read.hpp"

namespace {

namespace fs = std::filesystem;
using conversion::JobResult;
using test_support::read_bytes;
using test_support::utf8_path;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::StartsWith;

// Level names for building expected Messages.
constexpr int good = logging::levels::good;
constexpr int info = logging::levels::info;
constexpr int warning = logging::levels::warning;
constexpr int error = logging::levels::error;

// Title row, a comma, quotes, a line break, a number, an empty cell in the middle.
constexpr std::string_view sheet_rows =
    R"(<row r="1"><c r="A1" t="inlineStr"><is><t>名称</t></is></c><c r="B1" t="inlineStr"><is><t>数量</t></is></c>)"
    R"(<c r="C1" t="inlineStr"><is><t>备注</t></is></c></row>)"
    R"(<row r="2"><c r="A2" t="inlineStr"><is><t>a,b</t></is></c><c r="B2"><v>3</v></c>)"
    R"(<c r="C2" t="inlineStr"><is><t>say "hi"</t></is></c></row>)"
    R"(<row r="3"><c r="A3" t="inlineStr"><is><t xml:space="preserve">line
break</t></is></c><c r="C3" t="inlineStr"><is><t>plain</t></is></c></row>)";

// A cell with a comma is quoted, quotes are doubled, and the line break stays inside quotes as a
// bare LF while records end in CRLF; the empty B3 becomes an empty field.
constexpr std::string_view sheet_csv =
    "名称,数量,备注\r\n"
    "\"a,b\",3,\"say \"\"hi\"\"\"\r\n"
    "\"line\nbreak\",,plain\r\n";

// A record's level and text, compared as a pair through the defaulted ==.
struct Message {
    int level;
    std::string text;
    bool operator==(const Message&) const = default;
};

// Found by gtest through argument-dependent lookup, so a failing Message prints as its level and
// quoted text.
void PrintTo(const Message& message, std::ostream* out) {
    *out << message.level << " \"" << message.text << "\"";
}

// The captured records in the order they were logged.
std::vector<Message> messages(const test_support::CapturedLogger& captured) {
    std::vector<Message> result;
    for (const auto& record : captured.records()) {
        result.push_back({record.level, record.message});
    }
    return result;
}

// Names of the entries directly in `folder`; the u8string bytes are copied into std::string, and
// the set makes the comparison ignore order.
std::set<std::string> folder_names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const auto name = entry.path().filename().u8string();
        names.emplace(name.begin(), name.end());
    }
    return names;
}

// The name of the output file written for a workbook whose name without its extension is `stem`.
std::string output_name(std::string_view stem) {
    return std::string(stem) + std::string(conversion::output_suffix);
}

// A message made of `lead`, an elapsed time as the job writes it, and `tail`.
testing::Matcher<const std::string&> timed(std::string_view lead, std::string_view tail) {
    // MatchesRegex must match the whole message, so `lead` and `tail` are used as regex text and
    // must hold no metacharacters.
    return testing::MatchesRegex(std::string(lead) + test_support::seconds_pattern + std::string(tail));
}

// Each test gets a fresh temporary folder and a new capture handler; `preview` and `trace` collect
// the job's preview and traceback streams.
class job_Run : public testing::Test {
protected:
    test_support::TempFolder folder;
    test_support::CapturedLogger captured{"job_run_test"};
    std::ostringstream preview;
    std::ostringstream trace;

    JobResult run(const std::string& path) { return conversion::run_job(path, captured.logger(), preview, trace); }

    // Reads the sheet again and renders it on its own, for comparison with the preview the job
    // wrote.
    std::string rendered(const std::string& path) {
        std::ostringstream out;
        workbook::render_preview(workbook::read_sheet(utf8_path(path)), out);
        return out.str();
    }
};

// Only DEBUG records, which a logger at CapturedLogger's default INFO level never keeps.
std::vector<std::string> debug_lines(const test_support::CapturedLogger& logger) {
    std::vector<std::string> lines;
    for (const auto& record : logger.records()) {
        if (record.level == logging::levels::debug) {
            lines.push_back(record.message);
        }
    }
    return lines;
}

// For a developer, DEBUG says which reading read each part of the workbook.
TEST_F(job_Run, LogsAtDebugWhichReadingReadEachPart) {
    const std::string input = folder.text() + "/paths.xlsx";
    test_support::XlsxBuilder().sheet_data(sheet_rows).write(utf8_path(input));
    // A second logger set to DEBUG, since the fixture's logger passes INFO and above only.
    test_support::CapturedLogger debug("job_run_test_debug", logging::levels::debug);
    ASSERT_EQ(conversion::run_job(input, debug.logger(), preview, trace), JobResult::converted);
    const std::vector<std::string> lines = debug_lines(debug);
    // Exactly one DEBUG line for the job, naming the reading used for each part, the sheet part
    // among them.
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_THAT(lines[0], testing::HasSubstr("读取路径："));
    EXPECT_THAT(lines[0], testing::HasSubstr("xl/worksheets/sheet1.xml: "));
}

// A web page named .xls: read without the parser's tree when its markup allows.
TEST_F(job_Run, LogsAtDebugWhichReadingReadAWebPage) {
    const std::string input = folder.text() + "/page.xls";
    // The td and tr tags are left unclosed, as HTML allows.
    std::ofstream(utf8_path(input), std::ios::binary) << "<html><body><table><tr><td>a<td>b</table></body></html>";
    test_support::CapturedLogger debug("job_run_test_debug_page", logging::levels::debug);
    ASSERT_EQ(conversion::run_job(input, debug.logger(), preview, trace), JobResult::converted);
    const std::vector<std::string> lines = debug_lines(debug);
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(lines[0], "读取路径：page: fast");
}

TEST_F(job_Run, ConvertsAGoodWorkbookAndLogsEveryStageInOrder) {
    const std::string input = folder.text() + "/report.xlsx";
    test_support::XlsxBuilder().sheet_data(sheet_rows).write(utf8_path(input));
    const std::string output = folder.text() + "/" + output_name("report");

    ASSERT_EQ(run(input), JobResult::converted);

    const auto logged = messages(captured);
    // Reading, read time, converting, success at GOOD level, then the output path and the total
    // time at WARNING.
    ASSERT_EQ(logged.size(), 6u);
    EXPECT_EQ(logged[0], (Message{info, "正在读取文件…"}));
    EXPECT_EQ(logged[1].level, info);
    EXPECT_THAT(logged[1].text, timed("读取完毕：共花了", "秒"));
    EXPECT_EQ(logged[2], (Message{info, "文件转档中…"}));
    EXPECT_EQ(logged[3], (Message{good, "你的文件已经成功转档为utf8格式的csv档案"}));
    EXPECT_EQ(logged[4], (Message{warning, "转出档案:" + output}));
    EXPECT_EQ(logged[5].level, warning);
    EXPECT_THAT(logged[5].text, timed("转出成功：共使用", "秒转出文件"));

    EXPECT_EQ(read_bytes(utf8_path(output)), sheet_csv);
    // Nothing else is left beside the workbook, no temporary file either.
    EXPECT_EQ(folder_names(folder.path()), (std::set<std::string>{"report.xlsx", output_name("report")}));
    // The job's preview equals an independent rendering of the same sheet.
    EXPECT_EQ(preview.str(), rendered(input));
    EXPECT_EQ(trace.str(), "");
}

TEST_F(job_Run, AWebPageOrTextNamedXlsIsConvertedAndTheLogSaysWhatItWas) {
    struct Case {
        const char* file;
        std::string content;
        std::string said;
        std::string csv;
    };
    // In the tab-separated case, "1,234.50" stays text and is quoted for its comma; in the HTML
    // case, "00123" keeps its leading zeros.
    const Case cases[] = {
        {"page.xls", "<html><body><h1>报表</h1><table><tr><td>账号</td><td>00123</td></tr></table></body></html>",
         "这个 .xls 档案其实是网页（HTML，UTF-8 编码），已转换其中的表格", "账号,00123\r\n"},
        {"stock.xls", "代码\t名称\n600000\t1,234.50\n",
         "这个 .xls 档案其实是纯文本（以制表符分隔，UTF-8 编码），已转换其中的表格",
         "代码,名称\r\n600000,\"1,234.50\"\r\n"},
        {"export.xlsx", "a,b\n", "这个 .xlsx 档案其实是纯文本（以逗号分隔，UTF-8 编码），已转换其中的表格", "a,b\r\n"},
    };
    for (const Case& c : cases) {
        // The logger collects across the loop's runs, so only the records after `before` belong to
        // this case.
        const std::size_t before = messages(captured).size();
        const std::string input = folder.text() + "/" + c.file;
        test_support::write_bytes(utf8_path(input), c.content);
        ASSERT_EQ(run(input), JobResult::converted) << c.file;
        const auto all = messages(captured);
        const std::vector<Message> logged(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        // One line more than a workbook gives: the second line says what the file really was.
        ASSERT_EQ(logged.size(), 7u) << c.file;
        EXPECT_EQ(logged[0], (Message{info, "正在读取文件…"}));
        EXPECT_EQ(logged[1], (Message{info, c.said}));
        EXPECT_THAT(logged[2].text, timed("读取完毕：共花了", "秒"));
        // The base is the name up to its first dot, which holds for these names with a single dot.
        const std::string base = std::string(c.file).substr(0, std::string(c.file).find('.'));
        EXPECT_EQ(read_bytes(utf8_path(folder.text() + "/" + output_name(base))), c.csv) << c.file;
    }
}

TEST_F(job_Run, ReplacesAnEarlierCsv) {
    const std::string input = folder.text() + "/report.xls";
    test_support::XlsxBuilder().sheet_data(sheet_rows).write(utf8_path(input));
    const auto output = utf8_path(folder.text() + "/" + output_name("report"));
    // The earlier file is longer than the new CSV, so reading back exactly sheet_csv shows it was
    // replaced, with no old tail left.
    test_support::write_bytes(output, "an earlier, much longer conversion\r\nwith two records\r\n");

    ASSERT_EQ(run(input), JobResult::converted);
    EXPECT_EQ(read_bytes(output), sheet_csv);
}

TEST_F(job_Run, NameWithoutTheDotIsReadWholeAndNamesTheOutput) {
    const std::string input = folder.text() + "/reportxls";
    test_support::XlsxBuilder().sheet_data(sheet_rows).write(utf8_path(input));

    // "reportxls" passes the check, and the whole name becomes the base of the output.
    ASSERT_EQ(run(input), JobResult::converted);
    EXPECT_EQ(read_bytes(utf8_path(folder.text() + "/" + output_name("reportxls"))), sheet_csv);
}

TEST_F(job_Run, ChinesePathWithSpacesQuotesAndBrackets) {
    const std::string sub =
        folder.text() + "/数据 文件夹 [2024] 'a' " + std::string(test_support::shell_trouble) + " (c)";
    fs::create_directory(utf8_path(sub));
    const std::string input = sub + "/报表 【一】.xlsx";
    test_support::XlsxBuilder().sheet_data(sheet_rows).write(utf8_path(input));
    const std::string output = sub + "/" + output_name("报表 【一】");

    ASSERT_EQ(run(input), JobResult::converted);
    EXPECT_EQ(read_bytes(utf8_path(output)), sheet_csv);
    // The job logs the output path as it was built, with '/'.
    EXPECT_THAT(messages(captured), testing::Contains(Message{warning, "转出档案:" + output}));
}

TEST_F(job_Run, WrongExtensionLogsTwoErrorsAndTouchesNothing) {
    for (const std::string name : {"report.XLSX", "report.csv", "report.xlsx.bak"}) {
        SCOPED_TRACE(name);
        const std::string input = folder.text() + "/" + name;
        // A good workbook under that name: the check alone must refuse it.
        test_support::XlsxBuilder().sheet_data(sheet_rows).write(utf8_path(input));
        // A logger of its own for each name, so the records of an earlier iteration don't count.
        test_support::CapturedLogger own("job_run_test_wrong_extension");
        std::ostringstream own_preview;
        std::ostringstream own_trace;

        EXPECT_EQ(conversion::run_job(input, own.logger(), own_preview, own_trace), JobResult::wrong_extension);
        // The file name first, then the format error; no preview, no trace, and the folder holds
        // only the input.
        EXPECT_THAT(messages(own), ElementsAre(Message{error, "档名：" + input},
                                               Message{error, "检测异常：选择的文件格式(非xlsx或xls)错误。"}));
        EXPECT_EQ(folder_names(folder.path()), std::set<std::string>{name});
        EXPECT_EQ(own_preview.str(), "");
        EXPECT_EQ(own_trace.str(), "");
        // Removed, so the next iteration's folder holds only its own file.
        fs::remove(utf8_path(input));
    }
}

TEST_F(job_Run, DamagedWorkbookFailsAndLeavesTheEarlierCsvAlone) {
    const std::string input = folder.text() + "/report.xlsx";
    // The sheet part stops in the middle of an attribute.
    test_support::XlsxBuilder()
        .part("xl/worksheets/sheet1.xml",
              R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
              R"(<sheetData><row r="1"><c r="A1"><v>1</v></c></row><row r="2"><c r=)")
        .write(utf8_path(input));
    const auto output = utf8_path(folder.text() + "/" + output_name("report"));
    const std::string earlier = "earlier,csv\r\n";
    test_support::write_bytes(output, earlier);

    ASSERT_EQ(run(input), JobResult::failed);

    const auto logged = messages(captured);
    // Only the reading line and the error: no read-time line follows a failed read.
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0], (Message{info, "正在读取文件…"}));
    EXPECT_EQ(logged[1].level, error);
    EXPECT_THAT(logged[1].text, StartsWith("转档失败："));
    EXPECT_THAT(logged[1].text, HasSubstr(input));
    // The error message stays on a single line.
    EXPECT_EQ(logged[1].text.find('\n'), std::string::npos);

    EXPECT_EQ(read_bytes(output), earlier);
    EXPECT_EQ(folder_names(folder.path()), (std::set<std::string>{"report.xlsx", output_name("report")}));
    EXPECT_EQ(preview.str(), "");

    // The trace tells all that the reader knew of the failure, and last which reading read the part.
    std::string expected = "Traceback (conversion failed):\n  stage: reading " + input + "\n";
    // Reads the same workbook again, recording the reading per part, to build the expected
    // traceback from the reader's own error: kind, description, each trace entry as an "at:" line,
    // and last the readings used.
    workbook::ReadPaths paths;
    try {
        workbook::ReadOptions options;
        options.paths = &paths;
        workbook::read_sheet(utf8_path(input), options);
        ADD_FAILURE() << "the damaged workbook was read";
    } catch (const workbook::Error& failure) {
        EXPECT_EQ(logged[1].text, "转档失败：" + failure.message());
        ASSERT_FALSE(failure.trace().empty());
        expected += "  kind: damaged\n  description: " + failure.message() + "\n";
        for (const auto& where : failure.trace()) {
            expected += "  at: " + where + "\n";
        }
    }
    ASSERT_FALSE(paths.parts.empty());
    expected += "  at: read by: " + paths.describe() + "\n";
    EXPECT_EQ(trace.str(), expected);
    // The description of the readings names expat for the cut part.
    EXPECT_THAT(paths.describe(), HasSubstr("expat (scanner left it: "));
}

TEST_F(job_Run, MissingWorkbookFailsWithoutWritingAnything) {
    const std::string input = folder.text() + "/absent.xlsx";

    ASSERT_EQ(run(input), JobResult::failed);
    const auto logged = messages(captured);
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_THAT(logged[1].text, StartsWith("转档失败："));
    EXPECT_THAT(logged[1].text, HasSubstr(input));
    EXPECT_THAT(trace.str(), HasSubstr("\n  kind: file missing\n"));
    // The folder stays empty: nothing at all was written.
    EXPECT_TRUE(folder_names(folder.path()).empty());
}

TEST_F(job_Run, FailedWriteIsReportedAfterTheConvertingLineAndLeavesNoFile) {
    const std::string input = folder.text() + "/report.xlsx";
    test_support::XlsxBuilder().sheet_data(sheet_rows).write(utf8_path(input));
    // A folder where the CSV should go: the rename over it fails.
    const std::string output = folder.text() + "/" + output_name("report");
    // A folder at the output path makes the final rename fail.
    fs::create_directory(utf8_path(output));

    ASSERT_EQ(run(input), JobResult::failed);

    const auto logged = messages(captured);
    // The error comes after the converting line, as the fourth of four lines.
    ASSERT_EQ(logged.size(), 4u);
    EXPECT_EQ(logged[2], (Message{info, "文件转档中…"}));
    EXPECT_EQ(logged[3].level, error);
    EXPECT_THAT(logged[3].text, StartsWith("转档失败："));
    EXPECT_THAT(logged[3].text, HasSubstr(output));
    EXPECT_THAT(trace.str(), StartsWith("Traceback (conversion failed):\n  stage: writing " + output + "\n"));
    // The folder is left as it was, empty, and the folder check below finds no temporary file
    // beside it.
    EXPECT_TRUE(fs::is_directory(utf8_path(output)));
    EXPECT_TRUE(fs::is_empty(utf8_path(output)));
    EXPECT_EQ(folder_names(folder.path()), (std::set<std::string>{"report.xlsx", output_name("report")}));
}

// A job staged at its commit says what convert says before the commit, nothing
// of the file until the caller has committed it, then the same lines (or the
// same failure) as convert, and leaves the same files.
TEST_F(job_Run, AStagedJobEndsAsConvertOnceItsCommitIsTried) {
    const std::string input = folder.text() + "/report.xlsx";
    test_support::XlsxBuilder().sheet_data(sheet_rows).write(utf8_path(input));
    const std::string output = folder.text() + "/" + output_name("report");
    conversion::JobRequest request;
    request.input = input;
    request.base = folder.text() + "/report";

    // Stops before the commit: the CSV is written to a replacing file that the caller now owns.
    conversion::StagedJob staged = conversion::convert_staged(request, captured.logger(), preview, trace, preview);
    ASSERT_TRUE(staged.written);
    ASSERT_NE(staged.uncommitted, nullptr);
    // Nothing stands at the output path until the commit, and only three lines are logged so far.
    EXPECT_FALSE(fs::exists(utf8_path(output))) << "not in place before its commit";
    EXPECT_EQ(messages(captured).size(), 3U) << "up to 文件转档中…";
    std::unique_ptr<csv::ReplacingFile> file = std::move(staged.uncommitted);
    file->commit();
    // With no exception and 0.25 seconds, finish_staged logs the remaining three lines, as convert
    // would.
    const conversion::JobOutcome outcome =
        conversion::finish_staged(std::move(staged), nullptr, 0.25, captured.logger(), trace);
    EXPECT_EQ(outcome.result, JobResult::converted);
    EXPECT_EQ(outcome.outputs, std::vector<std::string>{output});
    // The sheet has three rows and three columns.
    EXPECT_EQ(outcome.rows, 3U);
    EXPECT_EQ(outcome.columns, 3U);
    const auto logged = messages(captured);
    ASSERT_EQ(logged.size(), 6U);
    EXPECT_EQ(logged[3], (Message{good, "你的文件已经成功转档为utf8格式的csv档案"}));
    EXPECT_EQ(logged[4], (Message{warning, "转出档案:" + output}));
    EXPECT_THAT(logged[5].text, timed("转出成功：共使用", "秒转出文件"));
    EXPECT_EQ(read_bytes(utf8_path(output)), sheet_csv);

    // The same job whose commit fails: convert's failure, and nothing left.
    const std::string again = folder.text() + "/again.xlsx";
    fs::copy_file(utf8_path(input), utf8_path(again));
    const std::string failing_output = folder.text() + "/" + output_name("again");
    request.input = again;
    request.base = folder.text() + "/again";
    test_support::CapturedLogger second{"job_run_test_second"};
    std::ostringstream second_trace;
    staged = conversion::convert_staged(request, second.logger(), preview, second_trace, preview);
    file = std::move(staged.uncommitted);
    ASSERT_NE(file, nullptr);
    // The folder is made after staging and before the commit, so the commit's rename fails.
    fs::create_directory(utf8_path(failing_output));
    std::exception_ptr failure;
    try {
        file->commit();
    } catch (...) {
        failure = std::current_exception();
    }
    ASSERT_TRUE(failure);
    // The replacing file is destroyed before finish_staged runs, and the final check finds no
    // temporary file left.
    file.reset();
    const conversion::JobOutcome failed =
        conversion::finish_staged(std::move(staged), failure, 0.25, second.logger(), second_trace);
    EXPECT_EQ(failed.result, JobResult::failed);
    EXPECT_TRUE(failed.outputs.empty());
    const auto second_logged = messages(second);
    ASSERT_EQ(second_logged.size(), 4U);
    EXPECT_EQ(second_logged[3].level, error);
    // The logged error is the outcome's message.
    EXPECT_EQ(second_logged[3].text, failed.message);
    EXPECT_THAT(failed.message, StartsWith("转档失败："));
    EXPECT_THAT(failed.message, HasSubstr(failing_output));
    // What the system says of a rename onto a folder: access denied on Windows.
#ifdef _WIN32
    EXPECT_EQ(failed.kind, "no permission");
#else
    EXPECT_EQ(failed.kind, "write failed");
#endif
    EXPECT_THAT(second_trace.str(),
                StartsWith("Traceback (conversion failed):\n  stage: writing " + failing_output + "\n"));
    EXPECT_EQ(folder_names(folder.path()),
              (std::set<std::string>{"report.xlsx", output_name("report"), "again.xlsx", output_name("again")}));
}

}  // namespace

// Jobs that share a budget: a read that the others' charges leave no room for
// is read again alone, and converts as it would have on its own.
class job_SharedBudget : public job_Run {
protected:
    // A shared budget of 64 MiB for the jobs.
    workbook::MemoryBudget shared{std::size_t{64} << 20U};
    int alone_calls = 0;

    // Converts report.xlsx without a preview against the shared budget; `others` stands for the
    // other jobs' charges, and read_alone, when given, counts its calls and clears them.
    conversion::JobOutcome convert_with(workbook::BudgetCharge& others, bool can_go_alone) {
        conversion::JobRequest request;
        request.input = folder.text() + "/report.xlsx";
        test_support::XlsxBuilder().sheet_data(sheet_rows).write(utf8_path(request.input));
        request.base = folder.text() + "/report";
        request.preview = false;
        request.shared_budget = &shared;
        if (can_go_alone) {
            request.read_alone = [&] {
                ++alone_calls;
                others.clear();  // the other jobs have ended
            };
        }
        std::ostringstream csv_out;
        return conversion::convert(request, captured.logger(), preview, trace, csv_out);
    }
};

TEST_F(job_SharedBudget, AReadWithNoRoomBesideTheOthersIsReadAgainAloneAndConverts) {
    // The other jobs leave 16 bytes free, too few for the read.
    workbook::BudgetCharge others(shared, shared.limit() - 16);
    const conversion::JobOutcome outcome = convert_with(others, true);

    ASSERT_EQ(outcome.result, JobResult::converted) << outcome.message;
    // The read went alone exactly once.
    EXPECT_EQ(alone_calls, 1);
    EXPECT_EQ(read_bytes(utf8_path(folder.text() + "/" + output_name("report"))), sheet_csv);
    // The first try is not reported: the lines are those of a read that went well.
    const auto logged = messages(captured);
    // Six lines, as for a read that went well, and an empty trace.
    ASSERT_EQ(logged.size(), 6u);
    EXPECT_EQ(logged[0], (Message{info, "正在读取文件…"}));
    EXPECT_THAT(logged[1].text, timed("读取完毕：共花了", "秒"));
    EXPECT_EQ(trace.str(), "");
    // Once `others` is cleared and the job has ended, nothing remains charged.
    EXPECT_EQ(shared.used(), 0u) << "the failed try gave back what it charged";
}

TEST_F(job_SharedBudget, ReadsWithRoomStayOnTheSharedBudgetAndWithoutAWayToGoAloneTooLargeFails) {
    {
        // An empty charge leaves room, so the read stays on the shared budget and never goes
        // alone.
        workbook::BudgetCharge none(shared);
        EXPECT_EQ(convert_with(none, true).result, JobResult::converted);
        EXPECT_EQ(alone_calls, 0);
    }
    // With no room and no read_alone, the job fails with the kind too_large.
    workbook::BudgetCharge others(shared, shared.limit() - 16);
    const conversion::JobOutcome outcome = convert_with(others, false);
    EXPECT_EQ(outcome.result, JobResult::failed);
    EXPECT_EQ(outcome.kind, workbook::kind_name(workbook::ErrorKind::too_large));
}

// Quitting the whole program: exit status, the CSV file and the lines on standard error.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "conversion/job.hpp"
#include "conversion/temp_folder.hpp"
#include "support/process.hpp"
#include "support/xlsx_builder.hpp"

namespace {

// The library's suffix is copied into a std::string so it can be concatenated when building the
// expected output path.
const std::string output_suffix(conversion::output_suffix);

// Runs the harness executable named by QUIT_HARNESS and collects its exit code, signal and
// standard error.
test_support::ProcessResult run_harness(const std::vector<std::string>& arguments) {
    return test_support::run_process(QUIT_HARNESS, arguments);
}

TEST(QuitProgram, ClosingTheWindowBeforeAnyConversionEndsWithStatusZero) {
    const auto result = run_harness({"close-idle"});
    // Standard error is printed on failure to show what the harness reported.
    EXPECT_EQ(result.exit_code, 0) << result.err;
}

TEST(QuitProgram, InterruptBeforeAnyConversionHasItsDefaultEffect) {
    const auto result = run_harness({"sigint-idle"});
    // No handler is bound before a progress page exists, so SIGINT ends the process itself, and
    // the runner reports the signal.
    EXPECT_EQ(result.signal, SIGINT) << result.err;
}

class QuitDuringConversion : public ::testing::TestWithParam<const char*> {};

TEST_P(QuitDuringConversion, WindowGoesJobFinishesAndStatusIsZero) {
    const test_support::TempFolder folder;
    test_support::XlsxBuilder()
        .sheet_data(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>名称</t></is></c><c r="B1"><v>3</v></c></row>)"
                    R"(<row r="2"><c r="A2" t="inlineStr"><is><t>"quoted"</t></is></c><c r="B2"><v>4.5</v></c></row>)")
        .write(folder.path() / "report.xlsx");
    // For a folder F this is F + "/report" + suffix, next to the workbook.
    const std::string output = folder.text() + "/report" + output_suffix;

    const auto result = run_harness({GetParam(), folder.text() + "/report.xlsx"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    // Rows end in CRLF. A cell holding "quoted" is written as """quoted""": the field is wrapped
    // in quotes and each inner quote is doubled.
    EXPECT_EQ(test_support::read_bytes(test_support::utf8_path(output)), "名称,3\r\n\"\"\"quoted\"\"\",4.5\r\n");

    // The job only started once the window had gone, and still logged every line, twice.
    const auto& err = result.err;
    // The offsets below put the lines in order. Each log line is expected twice in a row, first
    // with its level and logger prefix and then bare.
    const auto gone = err.find("harness: window gone, job goes on\n");
    ASSERT_NE(gone, std::string::npos) << err;
    const auto reading = err.find("INFO:convert_csv:正在读取文件…\n正在读取文件…\n");
    const auto good = err.find(
        "GOOD:convert_csv:你的文件已经成功转档为utf8格式的csv档案\n"
        "你的文件已经成功转档为utf8格式的csv档案\n");
    const auto written = err.find("WARNING:convert_csv:转出档案:" + output + "\n转出档案:" + output + "\n");
    // Only the start of the final line is matched.
    const auto done = err.find("WARNING:convert_csv:转出成功：共使用");
    ASSERT_NE(reading, std::string::npos) << err;
    ASSERT_NE(good, std::string::npos) << err;
    ASSERT_NE(written, std::string::npos) << err;
    ASSERT_NE(done, std::string::npos) << err;
    EXPECT_LT(gone, reading);
    EXPECT_LT(reading, good);
    EXPECT_LT(good, written);
    EXPECT_LT(written, done);
}

// gtest names may not contain '-', so hyphens are dropped, for example "control-q" becomes
// "controlq".
INSTANTIATE_TEST_SUITE_P(Ways, QuitDuringConversion, ::testing::Values("close", "control-q", "sigint"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name;
                             for (const char* c = info.param; *c != '\0'; ++c) {
                                 if (*c != '-') {
                                     name.push_back(*c);
                                 }
                             }
                             return name;
                         });

}  // namespace

// The command line's parts that need no process: JSON strings, the progress
// line's text and the memory admission of concurrent jobs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "json_report.hpp"
#include "memory_admission.hpp"
#include "progress_line.hpp"

namespace {

TEST(cli_JsonString, EscapesWhatJsonRequiresAndKeepsUtf8) {
    struct Case {
        std::string text;
        std::string json;
    };
    const std::vector<Case> cases = {
        {"", R"("")"},
        {"plain/path.xlsx", R"("plain/path.xlsx")"},
        {"a\"b\\c", R"("a\"b\\c")"},
        {"\n\r\t", R"("\n\r\t")"},
        {std::string("\x00\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
        {"\x7f", "\"\x7f\""},
        {"名称 € 𠀋", "\"名称 € 𠀋\""},
        // Not UTF-8: a stray continuation, a cut sequence, overlong forms, a surrogate, past U+10FFFF.
        {"a\x80z", R"("a\udc80z")"},
        {"\xE5\x90", R"("\udce5\udc90")"},
        {"\xC0\xAF", R"("\udcc0\udcaf")"},
        {"\xE0\x80\xAF", R"("\udce0\udc80\udcaf")"},
        {"\xED\xA0\x80", R"("\udced\udca0\udc80")"},
        {"\xF4\x90\x80\x80", R"("\udcf4\udc90\udc80\udc80")"},
        {"\xFF", R"("\udcff")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(cli::json_string(c.text), c.json);
    }
}

TEST(cli_ReportLine, HoldsTheFieldsOfAConvertedAndOfAFailedFile) {
    conversion::JobOutcome converted;
    converted.result = conversion::JobResult::converted;
    converted.outputs = {"/d/a.csv", "/d/b.csv"};
    converted.rows = 12;
    converted.columns = 3;
    EXPECT_EQ(cli::report_line("/d/a.xlsx", converted, 1.25),
              R"({"path":"/d/a.xlsx","outputs":["/d/a.csv","/d/b.csv"],"status":"converted","rows":12,)"
              R"("columns":3,"seconds":1.250})");

    conversion::JobOutcome failed;
    failed.kind = "damaged";
    failed.message = "转档失败：文件 /d/x.xlsx 已损坏。";
    EXPECT_EQ(cli::report_line("/d/x.xlsx", failed, 0),
              R"({"path":"/d/x.xlsx","outputs":[],"status":"failed","kind":"damaged",)"
              R"("message":"转档失败：文件 /d/x.xlsx 已损坏。","rows":0,"columns":0,"seconds":0.000})");
}

TEST(cli_ProgressLine, SaysDoneOfTotalFailuresTimeAndTheCurrentFile) {
    EXPECT_EQ(cli::ProgressLine::text(3, 10, 1, 2.5, "/data/a.xlsx"), "[3/10] 失败 / failed 1 · 2.5s · /data/a.xlsx");
    EXPECT_EQ(cli::ProgressLine::text(0, 1, 0, 0, ""), "[0/1] 失败 / failed 0 · 0.0s");
    // A long path keeps its end, cut at a character boundary.
    const std::string text = cli::ProgressLine::text(1, 2, 0, 1, "/" + std::string(100, 'x') + "/名称名称名称.xlsx");
    EXPECT_THAT(text, testing::EndsWith("/名称名称名称.xlsx"));
    EXPECT_LT(text.size(), 120U);
}

TEST(cli_MemoryAdmission, LargeFilesWaitForEachOtherWhileSmallOnesGoOn) {
    cli::MemoryAdmission admission(100);
    std::optional<cli::Admitted> large(std::in_place, admission, 80);
    const cli::Admitted small(admission, 15);
    EXPECT_EQ(admission.in_use(), 95U);

    std::atomic<bool> admitted{false};
    auto second_large = std::async(std::launch::async, [&] {
        const cli::Admitted waiting(admission, 80);
        admitted = true;
    });
    EXPECT_EQ(second_large.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    EXPECT_FALSE(admitted);
    large.reset();
    second_large.get();
    EXPECT_TRUE(admitted);
    EXPECT_EQ(admission.in_use(), 15U);
}

TEST(cli_MemoryAdmission, AFileLargerThanTheBudgetRunsAloneWithTheWholeBudget) {
    cli::MemoryAdmission admission(100);
    {
        const cli::Admitted huge(admission, 1000);
        EXPECT_EQ(admission.in_use(), 100U);
    }
    EXPECT_EQ(admission.in_use(), 0U);
    EXPECT_GT(cli::estimated_need(1000, true), cli::estimated_need(1000, false));
    EXPECT_GE(cli::estimated_need(1000, false), 1000U);
}

}  // namespace

// The command line's parts that need no process: JSON strings, the progress
// line's text and the memory admission of concurrent jobs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "json_report.hpp"
#include "memory_admission.hpp"
#include "progress_line.hpp"
#include "workbook/read_progress.hpp"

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
    // The field order is path, outputs, status, rows, columns and seconds, with seconds written to
    // three decimals (1.25 becomes 1.250). kind is absent for a converted file.
    EXPECT_EQ(cli::report_line("/d/a.xlsx", converted, 1.25),
              R"({"path":"/d/a.xlsx","outputs":["/d/a.csv","/d/b.csv"],"status":"converted","rows":12,)"
              R"("columns":3,"seconds":1.250})");

    // Only kind and message are set, and the line still says "failed" with empty outputs and zero
    // counts: a fresh JobOutcome reports as failed.
    conversion::JobOutcome failed;
    failed.kind = "damaged";
    failed.message = "转档失败：文件 /d/x.xlsx 已损坏。";
    EXPECT_EQ(cli::report_line("/d/x.xlsx", failed, 0),
              R"({"path":"/d/x.xlsx","outputs":[],"status":"failed","kind":"damaged",)"
              R"("message":"转档失败：文件 /d/x.xlsx 已损坏。","rows":0,"columns":0,"seconds":0.000})");
}

TEST(cli_ProgressLine, SaysDoneOfTotalFailuresTimeAndTheCurrentFile) {
    // The line holds the counter, the failures and the seconds with at least one decimal (2.5s,
    // 0.0s, 12.25s). An empty path adds nothing after the time.
    EXPECT_EQ(cli::ProgressLine::text(3, 10, 1, 2.5, "/data/a.xlsx"), "[3/10] 失败 / failed 1 · 2.5s · /data/a.xlsx");
    EXPECT_EQ(cli::ProgressLine::text(0, 1, 0, 0, ""), "[0/1] 失败 / failed 0 · 0.0s");
    // The current file's way through its worksheet, before its name.
    EXPECT_EQ(cli::ProgressLine::text(0, 1, 0, 12.25, "/data/big.xlsx", 42),
              "[0/1] 失败 / failed 0 · 12.25s · 42% · /data/big.xlsx");
    // A percentage of 0 is shown, which differs from having no percentage at all.
    EXPECT_EQ(cli::ProgressLine::text(2, 5, 0, 1, "", 0), "[2/5] 失败 / failed 0 · 1.0s · 0%");
    // A long path keeps its end, cut at a character boundary.
    for (const std::optional<unsigned> percent : {std::optional<unsigned>(), std::optional<unsigned>(100)}) {
        const std::string text =
            cli::ProgressLine::text(1, 2, 0, 1, "/" + std::string(100, 'x') + "/名称名称名称.xlsx", percent);
        EXPECT_THAT(text, testing::EndsWith("/名称名称名称.xlsx"));
        EXPECT_LT(text.size(), 130U);
    }
}

TEST(cli_ProgressLine, PercentIsRoundedDownAndWholeOnlyAtTheEnd) {
    constexpr std::uint64_t huge = std::uint64_t{1} << 62U;
    struct Case {
        std::uint64_t total;
        std::uint64_t done;
        std::optional<unsigned> percent;
    };
    // The percentages are rounded down: 9 of 1000 gives 0, 10 gives 1, 2 of 3 gives 66, 999 gives
    // 99, and only done equal to total gives 100. With total 0 there is no percentage. For 2^62,
    // done times 100 would overflow 64 bits, yet half must give 50.
    const std::vector<Case> cases = {
        {0, 0, std::nullopt},  // no worksheet yet
        {1000, 0, 0},         {1000, 9, 0},         {1000, 10, 1},        {3, 2, 66},        {1000, 999, 99},
        {1000, 1000, 100},    {huge, huge / 2, 50}, {huge, huge - 1, 99}, {huge, huge, 100},
    };
    for (const Case& c : cases) {
        workbook::ReadProgress reading;
        reading.begin(c.total);
        reading.reach(c.done);
        EXPECT_EQ(cli::ProgressLine::percent_of(reading), c.percent) << c.done << " of " << c.total;
    }
}

// What a file holds now, while another thread writes it.
std::string contents(const std::filesystem::path& path) {
    // A fresh stream on each call sees whatever the drawing thread has written so far.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Waits, up to a deadline far beyond any redraw, for `text` to be drawn.
bool drawn(const std::filesystem::path& path, std::string_view text) {
    // Polls every 20 ms and gives up at the deadline, so a missing drawing fails the test instead
    // of hanging it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (contents(path).find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

TEST(cli_ProgressLine, RedrawsTheCurrentFilesWayThroughItsWorksheet) {
    // The clock count in the name keeps runs that happen at the same time apart.
    const auto path =
        std::filesystem::temp_directory_path() /
        ("cli_progress_line_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    // A plain file stands in for the terminal and is handed straight to ProgressLine.
    std::FILE* terminal = std::fopen(path.string().c_str(), "wb");
    ASSERT_NE(terminal, nullptr);
    {
        logging::Logger logger("progress", nullptr);
        workbook::ReadProgress reading;
        cli::ProgressLine line(logger, 1, terminal);
        // With a ReadProgress attached, the line follows its percentage, which changes only after
        // begin and reach. The drawing comes from elsewhere, so drawn() waits for it.
        line.started("big.xlsx", &reading);
        reading.begin(1000);
        reading.reach(420);
        EXPECT_TRUE(drawn(path, " · 42% · big.xlsx")) << contents(path);
        reading.finish();
        EXPECT_TRUE(drawn(path, " · 100% · big.xlsx")) << contents(path);
        // The next file, converted among others: no percentage.
        line.started("next.xlsx");
        EXPECT_TRUE(drawn(path, " · next.xlsx")) << contents(path);
        EXPECT_EQ(contents(path).find("% · next.xlsx"), std::string::npos);
    }
    // Closing the stream after the line is destroyed flushes its last write, which ends the file
    // with the clearing sequence.
    std::fclose(terminal);
    EXPECT_TRUE(contents(path).ends_with("\r\x1b[K")) << "the line is taken away at the end";
    std::filesystem::remove(path);
}

TEST(cli_MemoryAdmission, LargeFilesWaitForEachOtherWhileSmallOnesGoOn) {
    // Each Admitted holds its amount while it lives. 80 plus 15 makes 95 of 100.
    cli::MemoryAdmission admission(100);
    std::optional<cli::Admitted> large(std::in_place, admission, 80);
    const cli::Admitted small(admission, 15);
    EXPECT_EQ(admission.in_use(), 95U);

    std::atomic<bool> admitted{false};
    // A second 80 would reach 175, so it blocks. Once the first 80 is released, 15 plus 80 fits,
    // and it is released again at the end of the lambda, leaving 15.
    auto second_large = std::async(std::launch::async, [&] {
        const cli::Admitted waiting(admission, 80);
        admitted = true;
    });
    // Still running after 100 ms is taken as proof that it is blocked.
    EXPECT_EQ(second_large.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    EXPECT_FALSE(admitted);
    large.reset();
    second_large.get();
    EXPECT_TRUE(admitted);
    EXPECT_EQ(admission.in_use(), 15U);
}

TEST(cli_MemoryAdmission, AReadGoingAloneWaitsForTheRunningOnesAndGoesBeforeNewOnes) {
    cli::MemoryAdmission admission(100);
    std::optional<cli::Admitted> running(std::in_place, admission, 30);
    std::optional<cli::Admitted> retrying(std::in_place, admission, 30);

    std::atomic<bool> alone{false};
    auto going_alone = std::async(std::launch::async, [&] {
        // go_alone first gives back its own 30, then waits until the others have finished, and
        // then takes the whole budget of 100.
        retrying->go_alone();
        alone = true;
    });
    EXPECT_EQ(going_alone.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    EXPECT_EQ(admission.in_use(), 30U) << "its own admission is given back while it waits";

    // A new file that would fit waits behind it.
    std::atomic<bool> newcomer_in{false};
    // A need of 10 would fit in the 70 that are free, yet it waits behind the read going alone.
    auto newcomer = std::async(std::launch::async, [&] {
        const cli::Admitted admitted(admission, 10);
        newcomer_in = true;
    });
    EXPECT_EQ(newcomer.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);

    running.reset();
    going_alone.get();
    EXPECT_TRUE(alone);
    // The lone read now holds all 100, so the newcomer stays out until retrying is released.
    EXPECT_FALSE(newcomer_in);
    EXPECT_EQ(admission.in_use(), 100U);
    retrying.reset();
    newcomer.get();
    EXPECT_TRUE(newcomer_in);
    EXPECT_EQ(admission.in_use(), 0U);
}

TEST(cli_MemoryAdmission, AFileLargerThanTheBudgetRunsAloneWithTheWholeBudget) {
    cli::MemoryAdmission admission(100);
    {
        // A need above the budget is admitted at the whole budget, 100, so nothing else can run
        // beside it.
        const cli::Admitted huge(admission, 1000);
        EXPECT_EQ(admission.in_use(), 100U);
    }
    EXPECT_EQ(admission.in_use(), 0U);
    // The estimate is at least the file size, and larger when the second argument is true.
    EXPECT_GT(cli::estimated_need(1000, true), cli::estimated_need(1000, false));
    EXPECT_GE(cli::estimated_need(1000, false), 1000U);
}

}  // namespace

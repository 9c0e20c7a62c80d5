// The window half of the job, driven through a controller that the test plays.
#include "conversion/mission.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "conversion/window_job.hpp"
#include "gui/job_result_name.hpp"

namespace {

using conversion::JobResult;

// Plays the GUI side of the controller. The mission's worker thread blocks in read_file_path until
// the test calls answer, and the test then checks what the worker saw and how often the bar was
// stopped. mutex guards path, answer_given, flag_when_read and bar_stops, while a is atomic so the
// worker can read it without the lock.
class FakeController final : public conversion::Controller {
public:
    std::atomic<int>& busy_flag() override { return a; }

    std::optional<std::string> read_file_path() override {
        std::unique_lock lock(mutex);
        // Records the busy flag at the moment the worker asks for the path, so the first test can
        // check that the flag was raised before the path was read.
        flag_when_read = a.load();
        // Held here until the test answers, as the GUI thread would.
        answered.wait_for(lock, std::chrono::seconds(30), [this] { return answer_given; });
        // This is nullopt when the test answered with nullopt, or when 30 seconds passed with no
        // answer, since path starts empty.
        return path;
    }
    void stop_progressbar() override {
        const std::scoped_lock lock(mutex);
        ++bar_stops;
    }
    // The reply is stored under the lock and the notify comes after the lock is released. Because
    // answer_given is the wait predicate, an answer given before the worker starts waiting is
    // still seen.
    void answer(std::optional<std::string> value) {
        {
            const std::scoped_lock lock(mutex);
            path = std::move(value);
            answer_given = true;
        }
        answered.notify_all();
    }

    std::atomic<int> a{0};
    std::mutex mutex;
    std::condition_variable answered;
    bool answer_given = false;
    std::optional<std::string> path;
    // -1 means read_file_path was never called.
    int flag_when_read = -1;
    int bar_stops = 0;
};

struct Runs {
    std::vector<std::string> paths;
    // -1 means the job never ran.
    int flag_during_run = -1;
};

// Each run stores its path and the busy flag at that moment, then returns the fixed result. runs
// and controller are captured by reference, so both must outlive the mission.
conversion::JobRunner recording(Runs& runs, FakeController& controller, JobResult result) {
    return [&runs, &controller, result](std::string_view path, logging::Logger&, std::ostream&, std::ostream&) {
        runs.paths.emplace_back(path);
        runs.flag_during_run = controller.a.load();
        return result;
    };
}

TEST(Mission, StartReturnsWithTheFlagRaisedBeforeThePathIsRead) {
    FakeController controller;
    Runs runs;
    conversion::Mission mission(controller, recording(runs, controller, JobResult::converted));
    mission.start();
    EXPECT_EQ(controller.a.load(), 1);
    // A zero wait reports false while the worker is still blocked on the unanswered path.
    EXPECT_FALSE(mission.wait_for(std::chrono::milliseconds(0)));
    controller.answer("D:/data/report.xlsx");
    ASSERT_TRUE(mission.wait_for(std::chrono::seconds(10)));
    mission.join();
    EXPECT_EQ(controller.flag_when_read, 1);
    EXPECT_EQ(runs.paths, std::vector<std::string>{"D:/data/report.xlsx"});
    EXPECT_EQ(runs.flag_during_run, 1);
}

class MissionOutcome : public ::testing::TestWithParam<JobResult> {};

TEST_P(MissionOutcome, AlwaysStopsTheBarAndLowersTheFlag) {
    FakeController controller;
    Runs runs;
    {
        conversion::Mission mission(controller, recording(runs, controller, GetParam()));
        mission.start();
        controller.answer("D:/data/report.xlsx");
    }  // joined here
    // For every result the test expects exactly one bar stop and the flag back at 0 once the
    // mission's scope has ended.
    EXPECT_EQ(controller.bar_stops, 1);
    EXPECT_EQ(controller.a.load(), 0);
    EXPECT_EQ(runs.paths.size(), 1U);
}

INSTANTIATE_TEST_SUITE_P(Outcomes, MissionOutcome,
                         ::testing::Values(JobResult::converted, JobResult::wrong_extension, JobResult::failed),
                         gui_test::job_result_name);

TEST(Mission, AJobThatThrowsStillStopsTheBarAndLowersTheFlag) {
    FakeController controller;
    {
        // The job throws, and the test still expects one bar stop and a lowered flag afterwards.
        conversion::Mission mission(
            controller, [](auto, auto&, auto&, auto&) -> JobResult { throw std::runtime_error("unexpected"); });
        mission.start();
        controller.answer("D:/data/report.xlsx");
    }
    EXPECT_EQ(controller.bar_stops, 1);
    EXPECT_EQ(controller.a.load(), 0);
}

TEST(Mission, AWindowGoneBeforeThePathWasReadConvertsNothing) {
    FakeController controller;
    Runs runs;
    {
        conversion::Mission mission(controller, recording(runs, controller, JobResult::converted));
        mission.start();
        // nullopt stands for a window that went before the path was read: no run, no bar stop, and
        // the flag lowered again.
        controller.answer(std::nullopt);
    }
    EXPECT_TRUE(runs.paths.empty());
    EXPECT_EQ(controller.bar_stops, 0);
    EXPECT_EQ(controller.a.load(), 0);
}

TEST(Mission, AMissionNeverStartedHasNothingToWaitFor) {
    FakeController controller;
    Runs runs;
    conversion::Mission mission(controller, recording(runs, controller, JobResult::converted));
    // A mission that was never started reports nothing to wait for at once, and join returns
    // without blocking.
    EXPECT_TRUE(mission.wait_for(std::chrono::milliseconds(0)));
    mission.join();
    EXPECT_EQ(controller.a.load(), 0);
}

}  // namespace

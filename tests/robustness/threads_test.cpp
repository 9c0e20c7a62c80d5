// The threaded code without Qt, for ThreadSanitizer: workers log through the
// logger tree into a console's queue while a stand-in GUI thread drains it and
// consoles come and go; the job thread hands its requests to that GUI thread
// and waits; the window goes away while a job still runs.
//
// The window's own helper (app::GuiCall) is bound to Qt's event loop and is not
// covered here; GuiStandIn below follows the same contract.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "conversion/capture_handler.hpp"
#include "conversion/job.hpp"
#include "conversion/mission.hpp"
#include "conversion/temp_folder.hpp"
#include "conversion/window_job.hpp"
#include "logging/logging.hpp"
#include "logging/program_logging.hpp"
#include "status/log_queue.hpp"
#include "status/queue_handler.hpp"
#include "support/xlsx_builder.hpp"

namespace {

using test_support::utf8_path;

constexpr int workers = 4;
constexpr int records_per_worker = 300;

// Worker w logs "w:i" for i = 0, 1, ...; per worker the numbers must arrive in order.
void expect_in_order_per_worker(const std::vector<std::string>& messages, int expected_each) {
    std::map<int, int> next;
    for (const std::string& message : messages) {
        const auto colon = message.find(':');
        ASSERT_NE(colon, std::string::npos) << message;
        const int worker = std::stoi(message.substr(0, colon));
        const int number = std::stoi(message.substr(colon + 1));
        EXPECT_EQ(number, next[worker]) << "worker " << worker;
        next[worker] = number + 1;
    }
    for (int worker = 0; worker < workers; ++worker) {
        EXPECT_EQ(next[worker], expected_each) << "worker " << worker;
    }
}

TEST(threads_Logging, RecordsFromManyThreadsReachTheQueueWholeAndInOrder) {
    logging::Logger& logger = logging::get_logger("robustness_threads.queue");
    logger.set_propagate(false);
    logger.set_level(logging::levels::debug);
    auto queue = std::make_shared<status::LogQueue>();
    auto handler = std::make_shared<status::QueueHandler>(queue);
    handler->set_formatter(logging::format_message);
    logger.add_handler(handler);

    std::atomic<int> running = workers;
    std::vector<std::string> shown;
    // The GUI thread's poll: takes without waiting, formats, and goes on until the workers are done.
    std::thread gui([&] {
        for (;;) {
            const bool last_round = running.load() == 0;
            while (const auto record = queue->get_nowait()) {
                EXPECT_EQ(record->level_name, "WARNING");
                EXPECT_EQ(record->logger_name, "robustness_threads.queue");
                shown.push_back(handler->format(*record));
            }
            if (last_round) {
                return;
            }
            std::this_thread::yield();
        }
    });
    std::vector<std::thread> threads;
    for (int worker = 0; worker < workers; ++worker) {
        threads.emplace_back([&, worker] {
            for (int i = 0; i < records_per_worker; ++i) {
                logger.warning(std::to_string(worker) + ":" + std::to_string(i));
            }
            --running;
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    gui.join();
    logger.remove_handler(handler);

    EXPECT_EQ(shown.size(), std::size_t{workers * records_per_worker});
    expect_in_order_per_worker(shown, records_per_worker);
    EXPECT_TRUE(queue->empty());
}

TEST(threads_Logging, ConsolesComeAndGoWhileWorkersLog) {
    logging::Logger& parent = logging::get_logger("robustness_threads");
    logging::Logger& logger = logging::get_logger("robustness_threads.consoles");
    auto all = std::make_shared<test_support::CaptureHandler>();
    parent.set_propagate(false);
    parent.set_level(logging::levels::debug);
    parent.add_handler(all);

    std::atomic<bool> done = false;
    std::thread gui([&] {
        // Each round is a new progress page: a new console attaches, polls a little, detaches.
        while (!done.load()) {
            auto queue = std::make_shared<status::LogQueue>();
            auto handler = std::make_shared<status::QueueHandler>(queue);
            logger.add_handler(handler);
            for (int poll = 0; poll < 20; ++poll) {
                while (queue->get_nowait()) {
                }
                std::this_thread::yield();
            }
            logger.remove_handler(handler);
            // A record already taken by the handler stays valid after the console went.
            while (queue->get_nowait()) {
            }
        }
    });
    std::thread renamer([&] {
        // Level names and thresholds change from another thread too.
        for (int i = 0; i < 200; ++i) {
            logging::add_level_name(logging::levels::good, "GOOD");
            logger.set_level(i % 2 == 0 ? std::optional<int>(logging::levels::info) : std::nullopt);
            static_cast<void>(logger.effective_level());
        }
    });
    std::vector<std::thread> threads;
    for (int worker = 0; worker < workers; ++worker) {
        threads.emplace_back([&, worker] {
            for (int i = 0; i < records_per_worker; ++i) {
                logger.log(logging::levels::good, std::to_string(worker) + ":" + std::to_string(i));
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    renamer.join();
    done = true;
    gui.join();
    parent.remove_handler(all);
    logger.set_level(std::nullopt);

    std::vector<std::string> messages;
    for (const auto& record : all->records()) {
        messages.push_back(record.message);
    }
    expect_in_order_per_worker(messages, records_per_worker);
}

// The GUI thread as the job sees it: requests are posted to it and the poster
// waits until it has carried them out; once the window has gone, every request,
// waiting or new, is answered at once without being carried out.
class GuiStandIn {
public:
    bool run(const std::function<void()>& request) {
        std::unique_lock lock(mutex_);
        if (closed_) {
            return false;
        }
        auto done = std::make_shared<bool>(false);
        requests_.push_back([request, done] {
            request();
            *done = true;
        });
        changed_.notify_all();
        changed_.wait(lock, [&] { return *done || closed_; });
        return *done;
    }

    // The GUI thread's loop: carries out requests until close().
    void serve() {
        std::unique_lock lock(mutex_);
        while (!closed_) {
            if (requests_.empty()) {
                changed_.wait(lock);
                continue;
            }
            auto request = std::move(requests_.front());
            requests_.pop_front();
            request();  // under the lock, as a slot runs between two events
            changed_.notify_all();
        }
    }

    void close() {
        const std::scoped_lock lock(mutex_);
        closed_ = true;
        requests_.clear();
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> requests_;
    bool closed_ = false;
};

class StandInController : public conversion::Controller {
public:
    StandInController(GuiStandIn& gui, std::string path) : gui_(gui), file_path_(std::move(path)) {}

    std::atomic<int>& busy_flag() override { return a_; }
    std::optional<std::string> read_file_path() override {
        std::string path;
        if (!gui_.run([&] { path = file_path_; })) {
            return std::nullopt;
        }
        return path;
    }
    void stop_progressbar() override {
        gui_.run([this] { bar_moving_ = false; });
    }
    bool bar_moving() {
        std::optional<bool> moving;
        gui_.run([&] { moving = bar_moving_; });
        return moving.value_or(false);
    }

private:
    GuiStandIn& gui_;
    std::atomic<int> a_ = 0;
    std::string file_path_;   // GUI thread only
    bool bar_moving_ = true;  // GUI thread only
};

TEST(threads_Mission, JobHandsItsRequestsToTheGuiThreadAndLowersTheFlag) {
    const test_support::TempFolder folder;
    const std::string input = folder.text() + "/report.xlsx";
    test_support::XlsxBuilder().sheet_data(R"(<row r="1"><c r="A1"><v>1</v></c></row>)").write(utf8_path(input));

    GuiStandIn gui;
    std::thread gui_thread([&] { gui.serve(); });
    StandInController controller(gui, input);
    auto queue = std::make_shared<status::LogQueue>();
    test_support::CapturedLogger captured("robustness_threads.mission");
    captured.logger().add_handler(std::make_shared<status::QueueHandler>(queue));

    {
        conversion::Mission mission(
            controller, [&](std::string_view path, logging::Logger&, std::ostream& preview, std::ostream& trace) {
                return conversion::run_job(path, captured.logger(), preview, trace);
            });
        mission.start();
        // The GUI thread reads the flag while the job runs, as the back button does.
        while (!mission.wait_for(std::chrono::milliseconds(1))) {
            static_cast<void>(controller.busy_flag().load());
        }
    }
    EXPECT_EQ(controller.busy_flag().load(), 0);
    EXPECT_FALSE(controller.bar_moving());
    gui.close();
    gui_thread.join();

    std::vector<std::string> shown;
    while (const auto record = queue->get_nowait()) {
        shown.push_back(record->message);
    }
    ASSERT_EQ(shown.size(), 6U);
    EXPECT_EQ(shown[3], "你的文件已经成功转档为utf8格式的csv档案");
}

TEST(threads_Mission, WindowThatGoesWhileTheJobWaitsEndsTheWaitAtOnce) {
    GuiStandIn gui;  // never served: the event loop has already stopped
    StandInController controller(gui, "unused.xlsx");
    std::atomic<bool> job_ran = false;
    conversion::Mission mission(controller, [&](std::string_view, logging::Logger&, std::ostream&, std::ostream&) {
        job_ran = true;
        return conversion::JobResult::converted;
    });
    mission.start();
    EXPECT_EQ(controller.busy_flag().load(), 1);
    // Quit: the window goes; the job's pending request is answered "gone".
    gui.close();
    mission.join();
    EXPECT_FALSE(job_ran.load());
    EXPECT_EQ(controller.busy_flag().load(), 0);
}

}  // namespace

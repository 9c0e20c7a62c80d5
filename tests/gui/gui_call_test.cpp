/*
 * Tests app::GuiCall, which runs a request from any thread on the GUI thread and hands back its
 * result. call returns an optional that is empty when no result comes, and run returns whether the
 * request ran. A request from another thread waits until the GUI thread handles it, and runs at
 * once when asked from the GUI thread. After close, a request already waiting is answered as gone
 * and never runs, and any later request is answered the same way at once.
 */
#include "app/gui_call.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <thread>

#include "gui/window_fixture.hpp"

namespace {

using namespace std::chrono_literals;

TEST(GuiCall, RunsTheRequestOnTheGuiThreadAndHandsBackItsResult) {
    app::GuiCall gui;
    QThread* const gui_thread = QThread::currentThread();
    auto answer = std::async(std::launch::async, [&] {
        return gui.call<int>([&]() -> int { return QThread::currentThread() == gui_thread ? 42 : -1; });
    });
    // This thread is the GUI thread; the request can only run while this wait lets it handle
    // events, and then the result is 42.
    ASSERT_TRUE(gui_test::wait_until([&] { return answer.wait_for(0s) == std::future_status::ready; }));
    EXPECT_EQ(answer.get(), std::optional<int>(42));
}

TEST(GuiCall, WaitsUntilTheGuiThreadHasRunTheRequest) {
    app::GuiCall gui;
    std::atomic<bool> ran{false};
    auto answer = std::async(std::launch::async, [&] { return gui.run([&] { ran = true; }); });
    // The GUI thread has not looked at its events yet, so the request cannot have run.
    EXPECT_EQ(answer.wait_for(50ms), std::future_status::timeout);
    EXPECT_FALSE(ran);
    ASSERT_TRUE(gui_test::wait_until([&] { return answer.wait_for(0s) == std::future_status::ready; }));
    EXPECT_TRUE(answer.get());
    EXPECT_TRUE(ran);
}

TEST(GuiCall, ClosingReleasesAWaitingRequestWhichThenNeverRuns) {
    app::GuiCall gui;
    std::atomic<bool> ran{false};
    std::promise<void> posting;
    auto answer = std::async(std::launch::async, [&] {
        posting.set_value();
        // If the request had run, it would have returned 1 and set ran.
        return gui.call<int>([&] {
            ran = true;
            return 1;
        });
    });
    posting.get_future().wait();
    // Most likely waiting by now; either way closing must answer it.
    EXPECT_EQ(answer.wait_for(50ms), std::future_status::timeout);
    gui.close();  // the event loop is not running: only closing can answer
    ASSERT_EQ(answer.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(answer.get(), std::nullopt);
    // Processing events after close shows that the request posted before close is dropped, not run
    // late.
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}

TEST(GuiCall, AnswersGoneAtOnceAfterClosing) {
    app::GuiCall gui;
    gui.close();
    EXPECT_TRUE(gui.is_closed());
    bool ran = false;
    auto answer = std::async(std::launch::async, [&] { return gui.run([&] { ran = true; }); });
    ASSERT_EQ(answer.wait_for(10s), std::future_status::ready);
    EXPECT_FALSE(answer.get());
    // After close, run refuses even on the GUI thread, where it would otherwise run the request at
    // once.
    EXPECT_FALSE(gui.run([&] { ran = true; })) << "nor from the GUI thread";
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}

TEST(GuiCall, RunsAtOnceWhenAskedFromTheGuiThread) {
    app::GuiCall gui;
    // Called on the GUI thread, the request runs at once with no event processing, giving 7.
    EXPECT_EQ(gui.call<int>([] { return 7; }), std::optional<int>(7));
}

}  // namespace

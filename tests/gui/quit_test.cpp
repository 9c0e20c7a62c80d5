/*
 * Tests how the window quits. Before any progress page, Control+Q does nothing and SIGINT keeps
 * its default effect. While a job runs, closing the window, Control+Q or SIGINT each end the event
 * loop with status 0 and hide the window, and the job finishes. SIGINT stays bound until the page
 * that owns the mission is destroyed. The tests also cover a later page, quitting before the path
 * is read, and quitting at random moments.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <functional>
#include <random>

#include "gui/window_fixture.hpp"

namespace {

using gui_test::find_button;
using gui_test::wait_until;

const QString workbook = QStringLiteral("D:/data/report.xlsx");

// Runs the application's event loop, as the program does, with `trigger` queued
// on it. True when something ended the loop with status 0, false when nothing did.
bool ends_the_event_loop(const std::function<void()>& trigger) {
    // A zero delay queues the trigger so that it runs inside the exec below, as it would in the
    // program.
    QTimer::singleShot(0, qApp, trigger);
    QTimer nothing_happened;
    nothing_happened.setSingleShot(true);
    // After 10 seconds this exits with status 1, so a quit that never comes fails the test instead
    // of hanging it.
    QObject::connect(&nothing_happened, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    nothing_happened.start(10000);
    return QCoreApplication::exec() == 0;
}

// Looks without changing anything.
bool sigint_is_default() {
    // std::signal returns the current handler while installing the new one. Putting the old one
    // back at once leaves the binding as it was.
    const auto previous = std::signal(SIGINT, SIG_DFL);
    std::signal(SIGINT, previous);
    return previous == SIG_DFL;
}

class Quit : public gui_test::WindowTest {
protected:
    void activate() {
        // The window must be active for Control+Q to reach its shortcut.
        root->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(root.get()));
    }
    void press_control_q() { QTest::keyClick(root.get(), Qt::Key_Q, Qt::ControlModifier); }
};

TEST_F(Quit, BeforeTheFirstProgressPageOnlyTheWindowSystemDefaultsApply) {
    activate();
    press_control_q();
    // Lets the key event be handled before the window is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(root->isVisible()) << "Control+Q does nothing yet";
    EXPECT_TRUE(sigint_is_default());

    // The close button closes the window and nothing intercepts it.
    EXPECT_TRUE(root->close());
    EXPECT_FALSE(root->isVisible());
}

enum class Way { close_request, control_q, interrupt };

class QuitWhileAJobRuns : public Quit, public ::testing::WithParamInterface<Way> {
protected:
    void quit_by(Way way) {
        switch (way) {
        case Way::close_request: root->close(); break;
        case Way::control_q: press_control_q(); break;
        case Way::interrupt: std::raise(SIGINT); break;
        }
    }
};

TEST_P(QuitWhileAJobRuns, HidesTheWindowAtOnceAndLetsTheJobFinish) {
    activate();
    job.hold();
    job.set_lines({{logging::levels::info, "still logging"}});
    start_conversion(workbook);
    ASSERT_TRUE(wait_job_started());

    bool hidden_at_once = false;
    EXPECT_TRUE(ends_the_event_loop([&] {
        quit_by(GetParam());
        // For the interrupt, visibility is only checked after the loop ends.
        if (GetParam() != Way::interrupt) {
            hidden_at_once = !root->isVisible();
        }
    }));
    EXPECT_FALSE(root->isVisible());
    if (GetParam() != Way::interrupt) {
        EXPECT_TRUE(hidden_at_once);
    }

    // The job carries on; its last step has no window left to stop the bar.
    EXPECT_EQ(page->a.load(), 1);
    job.release();
    ASSERT_TRUE(page->mission->wait_for(std::chrono::seconds(10)));
    EXPECT_EQ(page->a.load(), 0);
    EXPECT_TRUE(page->progressbar->is_running());

    // Until the job has been joined, another interrupt must not end the process.
    root.reset();
    // With the window destroyed but the page alive, SIGINT must still be bound, so raising it
    // twice below must not end the test process.
    EXPECT_FALSE(sigint_is_default()) << "the window took its SIGINT binding with it";
    std::raise(SIGINT);
    std::raise(SIGINT);
    // Destroying the page is what the final expectation ties to joining the job and restoring
    // SIGINT's default.
    page.reset();
    EXPECT_TRUE(sigint_is_default()) << "the job has been joined: the interrupt has its default effect again";
}

INSTANTIATE_TEST_SUITE_P(Ways, QuitWhileAJobRuns, ::testing::Values(Way::close_request, Way::control_q, Way::interrupt),
                         [](const ::testing::TestParamInfo<Way>& info) -> std::string {
                             switch (info.param) {
                             case Way::close_request: return "CloseRequest";
                             case Way::control_q: return "ControlQ";
                             case Way::interrupt: return "Interrupt";
                             }
                             return "Unknown";
                         });

TEST_F(Quit, BindingsWorkAgainOnALaterPage) {
    start_conversion(workbook);
    ASSERT_TRUE(wait_job_end());
    // Going back and converting again makes a second page, whose SIGINT binding is then checked.
    QTest::mouseClick(find_button(*page->frame2, QStringLiteral("重新选择文件")), Qt::LeftButton);
    job.hold();
    QTest::mouseClick(find_button(*page->frame1, QStringLiteral("一键转档")), Qt::LeftButton);
    ASSERT_TRUE(wait_job_started());
    EXPECT_TRUE(ends_the_event_loop([] { std::raise(SIGINT); }));
    EXPECT_FALSE(root->isVisible());
}

TEST_F(Quit, AWindowGoneBeforeThePathWasReadLeavesNothingToConvert) {
    page->file_path.set(workbook);
    page->p1_next_page();
    // The job now waits for the GUI thread to read the path; quit before it does.
    page->_quit();
    ASSERT_TRUE(page->mission->wait_for(std::chrono::seconds(10)));
    EXPECT_TRUE(job.paths().empty());
    EXPECT_EQ(page->a.load(), 0);
}

TEST_F(Quit, QuittingAtAnyMomentOfShortJobsNeverHangs) {
    // A fixed seed makes the number of processed events in each round the same on every run.
    std::mt19937 random(20240611);
    for (int round = 0; round < 40; ++round) {
        close_window();
        make_window();
        job.set_lines({{logging::levels::info, "short"}});
        page->file_path.set(workbook);
        page->p1_next_page();
        // Between 0 and 6 event-loop passes run before quitting, which varies how far the page and
        // job have got.
        const auto events = std::uniform_int_distribution<int>(0, 6)(random);
        for (int i = 0; i < events; ++i) {
            QCoreApplication::processEvents();
        }
        page->_quit();
        EXPECT_FALSE(root->isVisible());
        // The window is destroyed before waiting, so the mission must finish with no window left.
        root.reset();
        ASSERT_TRUE(page->mission->wait_for(std::chrono::seconds(10))) << "round " << round;
        EXPECT_EQ(page->a.load(), 0);
    }
}

}  // namespace

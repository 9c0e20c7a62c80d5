// A main window with its controller, as start-up builds it, for one test.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "app/main_page.hpp"
#include "gui/fake_job.hpp"
#include "logging/program_logging.hpp"

namespace gui_test {

// The button of that text below `parent`, or null.
inline QAbstractButton* find_button(const QObject& parent, const QString& text) {
    for (auto* button : parent.findChildren<QAbstractButton*>()) {
        if (button->text() == text) {
            return button;
        }
    }
    return nullptr;
}

// Processes events until `done` holds; false after `timeout`.
template <typename Predicate>
bool wait_until(Predicate done, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    return QTest::qWaitFor(done, static_cast<int>(timeout.count()));
}

// The text of the console as plain text.
inline QString console_text(const app::MainPage& page) {
    return page.console != nullptr && page.console->scrolled_text != nullptr
               ? page.console->scrolled_text->toPlainText()
               : QString();
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        logging::add_level_name(logging::levels::good, "GOOD");
        make_window();
    }

    void TearDown() override {
        job.release();
        close_window();
        forget_quit();
    }

    // A quit outside the application's event loop makes every later local loop
    // (a dialog's, say) return at once; a run of the application loop clears that.
    static void forget_quit() {
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }

    // The job that the window starts: the test's stand-in unless a test wants the real one.
    virtual conversion::JobRunner runner() { return job.runner(); }

    void make_window() {
        root = std::make_unique<QWidget>();
        page = std::make_unique<app::MainPage>(*root, runner());
        root->show();
    }

    // Destroys the window, then waits for the job as the program does. A job
    // that never ends would hang the test, so it ends the process instead.
    void close_window() {
        root.reset();
        if (page != nullptr && page->mission != nullptr && !page->mission->wait_for(std::chrono::seconds(30))) {
            std::cerr << "the conversion job did not end\n";
            std::abort();
        }
        page.reset();
    }

    // Chooses `path` and presses "一键转档" as the user would, then lets the
    // window answer the job's request for the path.
    void start_conversion(const QString& path) {
        page->file_path.set(path);
        QAbstractButton* convert = find_button(*page->frame1, QStringLiteral("一键转档"));
        ASSERT_NE(convert, nullptr);
        QTest::mouseClick(convert, Qt::LeftButton);
    }

    // The job needs the GUI thread to read the path, so this keeps the event loop going.
    bool wait_job_started() {
        return wait_until([this] { return !job.paths().empty(); });
    }

    bool wait_job_end() {
        return wait_until([this] { return page->a.load() == 0; });
    }

    FakeJob job;
    std::unique_ptr<QWidget> root;
    std::unique_ptr<app::MainPage> page;
};

}  // namespace gui_test

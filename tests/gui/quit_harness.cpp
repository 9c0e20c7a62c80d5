// The window program's own start-up, scripted for the quit tests:
//
//     gui_quit_harness close-idle | sigint-idle
//     gui_quit_harness close | control-q | sigint WORKBOOK
//
// The idle ways act on the selection page. The others choose WORKBOOK, open the
// progress page and quit that way as soon as the job has its path; the job then
// runs for real, only once the window has gone, and the process must wait for it.
// Once the window has gone, the harness interrupts the process twice more, as a
// user does whose terminal seems to hang; the job must not notice.
#include <QApplication>
#include <QMetaObject>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <csignal>
#include <future>
#include <iostream>
#include <string>

#include "app/interrupt_watcher.hpp"
#include "app/main_page.hpp"
#include "app/run.hpp"
#include "conversion/job.hpp"

namespace {

void quit_by(const std::string& way, QWidget& root) {
    if (way == "close" || way == "close-idle") {
        root.close();
    } else if (way == "control-q") {
        root.activateWindow();
        if (!QTest::qWaitForWindowActive(&root)) {
            std::cerr << "harness: the window never became active\n";
        }
        QTest::keyClick(&root, Qt::Key_Q, Qt::ControlModifier);
    } else {
        std::raise(SIGINT);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: gui_quit_harness WAY [WORKBOOK]\n";
        return 2;
    }
    const std::string way = argv[1];
    const QString workbook = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    qunsetenv("QT_QPA_PLATFORMTHEME");

    std::promise<void> window_gone;
    std::shared_future<void> gone = window_gone.get_future().share();
    // The window's interrupt watcher goes just after the window (it is a grandchild); only
    // then does SIGINT reach the hold that guards the job.
    std::promise<void> watcher_gone;
    std::shared_future<void> unwatched = watcher_gone.get_future().share();
    QPointer<QWidget> window;

    app::RunHooks hooks;
    hooks.run_job = [gone, unwatched, &way, &window, &watcher_gone](std::string_view path, logging::Logger& logger,
                                                                    std::ostream& preview, std::ostream& trace) {
        // The job has its path now, so quitting cannot stop the conversion; quit on the GUI thread.
        QMetaObject::invokeMethod(
            qApp,
            [&way, &window, &watcher_gone] {
                if (window == nullptr) {
                    return;
                }
                auto* watcher = window->findChild<app::InterruptWatcher*>();
                if (watcher == nullptr) {
                    watcher_gone.set_value();
                } else {
                    QObject::connect(watcher, &QObject::destroyed, [&watcher_gone] { watcher_gone.set_value(); });
                }
                quit_by(way, *window);
            },
            Qt::QueuedConnection);
        if (gone.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            std::cerr << "harness: the window never went\n";
            return conversion::JobResult::failed;
        }
        if (unwatched.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            std::cerr << "harness: the interrupt watcher stayed after the window went\n";
            return conversion::JobResult::failed;
        }
        std::raise(SIGINT);
        std::raise(SIGINT);
        std::cerr << "harness: window gone, job goes on\n" << std::flush;
        return conversion::run_job(path, logger, preview, trace);
    };
    hooks.on_ready = [&](app::MainPage& page) {
        window = page.root;
        QObject::connect(page.root, &QObject::destroyed, [&window_gone] { window_gone.set_value(); });
        if (way.ends_with("-idle")) {
            QTimer::singleShot(0, page.root, [&way, &window] { quit_by(way, *window); });
            return;
        }
        page.file_path.set(workbook);
        page.p1_next_page();
    };
    return app::run(argc, argv, hooks);
}

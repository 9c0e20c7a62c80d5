// gui_stall WORKBOOK: opens the real window, starts a conversion of WORKBOOK as
// the button does, and measures how long the GUI thread goes without running a
// 10 ms timer while the job works. Quits when the job has ended and prints the
// longest gap. Run it with QT_QPA_PLATFORM=offscreen where there is no display.

#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/main_page.hpp"
#include "app/run.hpp"

namespace {

constexpr int tick_ms = 10;

struct Stalls {
    QElapsedTimer clock;
    qint64 last_ns = 0;
    std::vector<double> gaps_ms;
    bool started = false;
    qint64 job_start_ns = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gui_stall WORKBOOK\n");
        return 2;
    }
    const QString workbook = QString::fromLocal8Bit(argv[1]);
    Stalls stalls;
    app::RunHooks hooks;
    hooks.on_ready = [&](app::MainPage& page) {
        page.file_path.set(workbook);
        page.p1_next_page();  // the "一键转档" button
        stalls.clock.start();
        stalls.job_start_ns = stalls.clock.nsecsElapsed();
        stalls.last_ns = stalls.job_start_ns;
        auto* timer = new QTimer(page.root);  // owned by the window
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, timer, [&stalls, &page] {
            const qint64 now = stalls.clock.nsecsElapsed();
            stalls.gaps_ms.push_back(static_cast<double>(now - stalls.last_ns) / 1e6);
            stalls.last_ns = now;
            constexpr qint64 time_limit_ns = 600'000'000'000;
            const bool busy = page.a.load() == 1;
            stalls.started = stalls.started || busy;
            if ((stalls.started && !busy) || now - stalls.job_start_ns > time_limit_ns) {
                page._quit();
            }
        });
        timer->start(tick_ms);
    };
    const int status = app::run(argc, argv, hooks);
    if (stalls.gaps_ms.empty()) {
        std::fprintf(stderr, "gui_stall: the timer never ran\n");
        return 1;
    }
    const double seconds = static_cast<double>(stalls.last_ns - stalls.job_start_ns) / 1e9;
    std::vector<double> sorted = stalls.gaps_ms;
    std::sort(sorted.begin(), sorted.end());
    const double longest = sorted.back();
    const double p99 = sorted[sorted.size() * 99 / 100];
    std::printf(
        "GUI thread, %d ms timer, during a %.2f s conversion: longest gap %.1f ms, 99th percentile %.1f ms, "
        "%zu ticks (target: longest gap under 50 ms: %s)\n",
        tick_ms, seconds, longest, p99, sorted.size(), longest < 50 ? "met" : "missed");
    return status;
}

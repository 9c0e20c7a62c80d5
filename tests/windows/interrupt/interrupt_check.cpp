// windows_interrupt_check: the window program's interrupt watcher against real console control
// events. It needs a console (under Wine: a terminal on standard input). Control+C comes from the
// console (GenerateConsoleCtrlEvent). Control+Break (which Wine 8's console cannot send) and
// closing the console (which no call sends) are run as the system runs every control event: on a
// new thread at CtrlRoutine. Prints one line per check and, last, "all held"; exit status 0 only
// then. (A process that a control event ends may also end with status 0: the last line tells.)
// With --given-back: once a watcher and a hold have gone, Control+C ends the process; the last
// line is then "Control+C sent with neither watcher nor hold".
#include <windows.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <thread>
#include <vector>

#include "app/interrupt_watcher.hpp"

namespace {

enum class Route { console, system_thread };

struct ControlEvent {
    const char* name;
    DWORD code;
    Route route;
};

constexpr ControlEvent control_c{"Control+C", CTRL_C_EVENT, Route::console};
constexpr ControlEvent control_break{"Control+Break", CTRL_BREAK_EVENT, Route::system_thread};
constexpr ControlEvent console_closed{"closing the console", CTRL_CLOSE_EVENT, Route::system_thread};

class Checks {
public:
    void expect(bool held, const char* event, const char* what) {
        std::printf("%s: %s: %s\n", held ? "ok" : "FAILED", event, what);
        std::fflush(stdout);
        all_held_ = all_held_ && held;
    }
    [[nodiscard]] bool all_held() const { return all_held_; }

private:
    bool all_held_ = true;
};

bool send(const ControlEvent& event) {
    if (event.route == Route::console) {
        return GenerateConsoleCtrlEvent(event.code, 0) != 0;
    }
    using Routine = DWORD(WINAPI*)(void*);
    const HMODULE kernel = GetModuleHandleW(L"kernelbase.dll");
    const auto routine =
        kernel == nullptr
            ? nullptr
            : reinterpret_cast<Routine>(reinterpret_cast<void (*)()>(GetProcAddress(kernel, "CtrlRoutine")));
    if (routine == nullptr) {
        return false;
    }
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the event travels as the thread's argument
    HANDLE thread = CreateThread(nullptr, 0, routine, reinterpret_cast<void*>(std::uintptr_t{event.code}), 0, nullptr);
    if (thread == nullptr) {
        return false;
    }
    CloseHandle(thread);
    return true;
}

// Counts the watcher's signals and the threads they arrive on.
struct Arrivals {
    int count = 0;
    bool off_main_thread = false;
};

void watch(app::InterruptWatcher& watcher, Arrivals& arrivals, QEventLoop& loop) {
    QObject::connect(&watcher, &app::InterruptWatcher::interrupted, &loop, [&arrivals, &loop] {
        ++arrivals.count;
        arrivals.off_main_thread = arrivals.off_main_thread || QThread::currentThread() != qApp->thread();
        loop.quit();
    });
}

void settle(std::chrono::milliseconds time) {
    const QDeadlineTimer deadline(time);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
}

// Runs the event loop until the signal quits it or `limit` passes; then a little longer, for a
// second signal that should not come.
void run_loop(QEventLoop& loop, std::chrono::milliseconds limit) {
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    loop.exec();
    settle(std::chrono::milliseconds(500));
}

void expect_one_signal(Checks& checks, const std::vector<ControlEvent>& events) {
    QEventLoop loop;
    app::InterruptWatcher watcher(nullptr);
    for (const ControlEvent& event : events) {
        Arrivals arrivals;
        watch(watcher, arrivals, loop);
        if (!send(event)) {
            checks.expect(false, event.name, "sent");
            continue;
        }
        run_loop(loop, std::chrono::seconds(10));
        checks.expect(arrivals.count == 1, event.name, "the watcher signals once");
        checks.expect(!arrivals.off_main_thread, event.name, "on the main thread");
        QObject::disconnect(&watcher, nullptr, &loop, nullptr);
    }
}

// Ends the process with a message when `body` has not returned within `limit`.
template <typename Body>
void within(std::chrono::seconds limit, const char* what, Body body) {
    std::atomic<bool> done{false};
    std::thread guard([&done, limit, what] {
        const QDeadlineTimer deadline(limit);
        while (!done.load() && !deadline.hasExpired()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!done.load()) {
            std::printf("FAILED: %s: does not return\n", what);
            std::fflush(stdout);
            ExitProcess(1);
        }
    });
    body();
    done.store(true);
    guard.join();
}

void say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// A watcher and a hold come and go; then Control+C has its default effect again and ends the
// process, so that this never returns.
int check_given_back() {
    {
        const app::InterruptHold hold;
        const app::InterruptWatcher watcher(nullptr);
    }
    if (!send(control_c)) {
        say("FAILED: Control+C: sent");
        return 1;
    }
    say("Control+C sent with neither watcher nor hold");
    settle(std::chrono::seconds(10));
    say("FAILED: Control+C: the process lives on after the watcher and the hold went");
    return 1;
}

int check_held() {
    Checks checks;
    // As the window program does: the hold from the first progress page until the job ends.
    const app::InterruptHold hold;

    expect_one_signal(checks, {control_c, control_break});

    // The watcher gone, the handler no longer reaches it: the hold alone answers, and the
    // process lives on to print the lines below.
    for (const ControlEvent& event : {control_c, control_break}) {
        checks.expect(send(event), event.name, "sent with no watcher");
        settle(std::chrono::seconds(1));
        std::printf("still running after %s with only the hold\n", event.name);
        std::fflush(stdout);
    }

    // A later watcher is answered as the first was. Closing the console comes last: its handler
    // does not return, so that a job may finish writing; the watcher must still be able to go.
    within(std::chrono::seconds(20), "a watcher goes after closing the console", [&checks] {
        expect_one_signal(checks, {control_c, console_closed});
    });

    say(checks.all_held() ? "all held" : "some checks failed");
    return checks.all_held() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const QCoreApplication application(argc, argv);
    const bool given_back = argc == 2 && std::string_view(argv[1]) == "--given-back";
    return given_back ? check_given_back() : check_held();
}

// The interrupt on Windows: Control+C, Control+Break and closing the console window reach
// a console control handler, which Windows runs on a thread of its own; it only posts the
// news to the watcher's thread, or, while a hold lives, swallows it.
#include <windows.h>

#include <QMetaObject>
#include <mutex>

#include "app/interrupt_watcher.hpp"

namespace app {
namespace {

// What the handler may reach; the lock keeps a watcher from going while the handler posts to it.
struct Current {
    std::mutex mutex;
    InterruptWatcher* watcher = nullptr;
    int holds = 0;
};

Current& current() {
    static Current instance;
    return instance;
}

BOOL WINAPI on_control(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
        return FALSE;
    }
    {
        const std::scoped_lock lock(current().mutex);
        InterruptWatcher* watcher = current().watcher;
        if (watcher != nullptr) {
            QMetaObject::invokeMethod(
                watcher, [watcher] { Q_EMIT watcher->interrupted(); }, Qt::QueuedConnection);
        } else if (current().holds == 0) {
            return FALSE;
        }
    }
    if (event == CTRL_CLOSE_EVENT) {
        // Windows ends the process as soon as this returns: hold on, so that a running job
        // can finish and the program end itself (Windows allows a few seconds).
        Sleep(INFINITE);
    }
    return TRUE;
}

// Added once and never removed: removing a handler waits until no handler runs, and the one
// for a closed console does not return. Without a watcher or a hold it passes every event on.
void install_handler() {
    static const bool installed = SetConsoleCtrlHandler(on_control, TRUE) != 0;
    (void)installed;
}

}  // namespace

// The handler answers before the C runtime's, which would pass Control+Break on to the end of
// the process even with SIGINT ignored.
InterruptHold::InterruptHold() {
    {
        const std::scoped_lock lock(current().mutex);
        ++current().holds;
    }
    install_handler();
}

InterruptHold::~InterruptHold() {
    const std::scoped_lock lock(current().mutex);
    --current().holds;
}

struct InterruptWatcher::Platform {};

InterruptWatcher::InterruptWatcher(QObject* parent) : QObject(parent), platform_(std::make_unique<Platform>()) {
    {
        const std::scoped_lock lock(current().mutex);
        current().watcher = this;
    }
    install_handler();
}

InterruptWatcher::~InterruptWatcher() {
    const std::scoped_lock lock(current().mutex);
    if (current().watcher == this) {
        current().watcher = nullptr;
    }
}

}  // namespace app

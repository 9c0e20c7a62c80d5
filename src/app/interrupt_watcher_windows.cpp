// The interrupt on Windows: Control+C, Control+Break and closing the console window reach
// a console control handler, which Windows runs on a thread of its own; it only posts the
// news to the watcher's thread.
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
        if (watcher == nullptr) {
            return FALSE;
        }
        QMetaObject::invokeMethod(
            watcher, [watcher] { Q_EMIT watcher->interrupted(); }, Qt::QueuedConnection);
    }
    if (event == CTRL_CLOSE_EVENT) {
        // Windows ends the process as soon as this returns: hold on, so that a running job
        // can finish and the program end itself (Windows allows a few seconds).
        Sleep(INFINITE);
    }
    return TRUE;
}

}  // namespace

struct InterruptWatcher::Platform {
    bool installed = false;
};

InterruptWatcher::InterruptWatcher(QObject* parent) : QObject(parent), platform_(std::make_unique<Platform>()) {
    {
        const std::scoped_lock lock(current().mutex);
        current().watcher = this;
    }
    platform_->installed = SetConsoleCtrlHandler(on_control, TRUE) != 0;
}

InterruptWatcher::~InterruptWatcher() {
    if (platform_->installed) {
        SetConsoleCtrlHandler(on_control, FALSE);
    }
    const std::scoped_lock lock(current().mutex);
    current().watcher = nullptr;
}

}  // namespace app

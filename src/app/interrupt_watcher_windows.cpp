// SIGINT on Windows: the C runtime runs the handler on a thread of its own for
// a console's Control+C, or on the raising thread for raise(); either way it
// only posts the news to the watcher's thread.
#include <QMetaObject>
#include <QPointer>
#include <atomic>
#include <csignal>

#include "app/interrupt_watcher.hpp"

namespace app {
namespace {

std::atomic<InterruptWatcher*> current_watcher{nullptr};

void on_interrupt(int signal) {
    // The runtime resets the handler before calling it.
    std::signal(signal, on_interrupt);
    if (InterruptWatcher* watcher = current_watcher.load()) {
        QMetaObject::invokeMethod(
            watcher, [watcher] { Q_EMIT watcher->interrupted(); }, Qt::QueuedConnection);
    }
}

}  // namespace

struct InterruptWatcher::Platform {
    void (*previous)(int) = SIG_DFL;
};

InterruptWatcher::InterruptWatcher(QObject* parent) : QObject(parent), platform_(std::make_unique<Platform>()) {
    current_watcher.store(this);
    platform_->previous = std::signal(SIGINT, on_interrupt);
    if (platform_->previous == SIG_ERR) {
        platform_->previous = SIG_DFL;
    }
}

InterruptWatcher::~InterruptWatcher() {
    std::signal(SIGINT, platform_->previous);
    current_watcher.store(nullptr);
}

}  // namespace app

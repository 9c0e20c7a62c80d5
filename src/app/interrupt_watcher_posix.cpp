// SIGINT through a self-pipe: the handler writes one byte, which is all that is
// safe in a signal handler, and a socket notifier reads it on the GUI thread.
#include <fcntl.h>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): sigaction is POSIX, not C++
#include <unistd.h>

#include <QSocketNotifier>
#include <array>
#include <atomic>
#include <cerrno>

#include "app/interrupt_watcher.hpp"

namespace app {
namespace {

// The handler can reach nothing else; a lock-free atomic is safe to read there.
std::atomic<int> pipe_write_end{-1};

void on_interrupt(int /*signal*/) {
    const int saved_errno = errno;
    const int fd = pipe_write_end.load();
    if (fd >= 0) {
        const char byte = 1;
        [[maybe_unused]] const auto written = ::write(fd, &byte, 1);
    }
    errno = saved_errno;
}

void make_nonblocking(int fd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

}  // namespace

struct InterruptWatcher::Platform {
    std::array<int, 2> pipe_ends{-1, -1};
    struct sigaction previous {};
    bool installed = false;
};

InterruptWatcher::InterruptWatcher(QObject* parent) : QObject(parent), platform_(std::make_unique<Platform>()) {
    if (::pipe(platform_->pipe_ends.data()) != 0) {
        return;  // SIGINT keeps whatever effect it had
    }
    make_nonblocking(platform_->pipe_ends[0]);
    make_nonblocking(platform_->pipe_ends[1]);
    pipe_write_end.store(platform_->pipe_ends[1]);

    auto* notifier = new QSocketNotifier(platform_->pipe_ends[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        std::array<char, 64> bytes{};
        while (::read(platform_->pipe_ends[0], bytes.data(), bytes.size()) > 0) {
        }
        Q_EMIT interrupted();
    });

    struct sigaction action {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    platform_->installed = ::sigaction(SIGINT, &action, &platform_->previous) == 0;
}

InterruptWatcher::~InterruptWatcher() {
    if (platform_->installed) {
        ::sigaction(SIGINT, &platform_->previous, nullptr);
    }
    pipe_write_end.store(-1);
    for (const int fd : platform_->pipe_ends) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

}  // namespace app

#include "interrupt_flag.hpp"

#include <atomic>
#include <csignal>

namespace cli {
namespace {

// A signal handler may touch nothing but a lock-free atomic.
std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void on_interrupt(int signal) {
    // Windows puts the default back before calling the handler.
    std::signal(signal, on_interrupt);
    interrupted.store(true);
}

}  // namespace

InterruptFlag::InterruptFlag() : previous_(std::signal(SIGINT, on_interrupt)) {
    if (previous_ == SIG_ERR) {
        previous_ = SIG_DFL;
    }
}

InterruptFlag::~InterruptFlag() {
    std::signal(SIGINT, previous_);
}

bool InterruptFlag::raised() const noexcept {
    return interrupted.load();
}

}  // namespace cli

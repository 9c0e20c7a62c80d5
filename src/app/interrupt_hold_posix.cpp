// While a hold lives, SIGINT is ignored.
#include <csignal>

#include "app/interrupt_watcher.hpp"

namespace app {

InterruptHold::InterruptHold() : previous_(std::signal(SIGINT, SIG_IGN)) {
    if (previous_ == SIG_ERR) {
        previous_ = SIG_DFL;
    }
}

InterruptHold::~InterruptHold() {
    std::signal(SIGINT, previous_);
}

}  // namespace app

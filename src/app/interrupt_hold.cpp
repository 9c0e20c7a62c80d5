// The same on every platform: an ignored SIGINT is also how the C runtime on
// Windows answers the console's Control+C.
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

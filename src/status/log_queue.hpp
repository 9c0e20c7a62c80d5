// An unbounded first-in-first-out queue of whole log records, shared by the
// thread that logs and the GUI thread that shows them. Neither side ever waits
// for the other longer than one push or pop.
#pragma once

#include <deque>
#include <mutex>
#include <optional>

#include "logging/logging.hpp"

namespace status {

class LogQueue {
public:
    void put(logging::Record record);
    // The oldest record, or nothing when the queue is empty; never blocks.
    std::optional<logging::Record> get_nowait();
    bool empty() const;

private:
    mutable std::mutex mutex_;
    std::deque<logging::Record> records_;
};

}  // namespace status

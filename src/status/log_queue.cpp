/*
 * Guards a deque with one mutex that is held only for a single push, pop or check. Records
 * therefore come out in the order they were put, from any number of threads.
 */
#include "status/log_queue.hpp"

#include <utility>

namespace status {

void LogQueue::put(logging::Record record) {
    const std::scoped_lock lock(mutex_);
    records_.push_back(std::move(record));
}

std::optional<logging::Record> LogQueue::get_nowait() {
    const std::scoped_lock lock(mutex_);
    if (records_.empty()) {
        return std::nullopt;
    }
    // The record is moved out before pop_front destroys the front slot.
    std::optional<logging::Record> record(std::move(records_.front()));
    records_.pop_front();
    return record;
}

bool LogQueue::empty() const {
    const std::scoped_lock lock(mutex_);
    return records_.empty();
}

}  // namespace status

/*
 * Passes blocks through a single slot. write waits for the slot to be empty, swaps a block in and
 * wakes run, which writes it outside the lock. The first write error is stored and rethrown to the
 * next write or finish.
 */
#include "csv/block_writer.hpp"

#include <utility>

namespace csv {

BlockWriter::BlockWriter(ReplacingFile& file) : file_(file), thread_([this] { run(); }) {}

void BlockWriter::write(std::string& block) {
    std::unique_lock lock(mutex_);
    written_.wait(lock, [this] { return !pending_; });
    if (failure_) {
        std::rethrow_exception(failure_);
    }
    // The swap hands the caller the previous buffer, cleared, so its capacity is reused.
    std::swap(block, block_);
    block.clear();
    pending_ = true;
    lock.unlock();
    ready_.notify_one();
}

void BlockWriter::finish() {
    stop();
    if (failure_) {
        std::rethrow_exception(failure_);
    }
}

void BlockWriter::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        ready_.wait(lock, [this] { return pending_ || stopping_; });
        // The thread ends only when stopping with nothing pending, so a pending block is always
        // written first.
        if (!pending_) {
            return;
        }
        lock.unlock();
        std::exception_ptr failure;
        try {
            file_.write(block_);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        if (failure && !failure_) {
            failure_ = failure;
        }
        pending_ = false;
        written_.notify_one();
    }
}

void BlockWriter::stop() {
    if (!thread_.joinable()) {
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    ready_.notify_one();
    thread_.join();
}

}  // namespace csv

#include "workbook/xlsx/bytes/read_ahead.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

namespace workbook::xlsx {

ReadAheadShape read_ahead_shape(std::uint64_t declared_size) {
    if (declared_size > on_demand_part_limit) {
        return {};
    }
    // One more byte than declared: the part ends in the first read, the second says so.
    return {static_cast<std::size_t>(declared_size) + 1, 2, true};
}

ReadAhead::ReadAhead(Read read, ReadAheadShape shape)
    : read_(std::move(read)),
      buffer_size_(std::max<std::size_t>(shape.buffer_size, 1)),
      on_demand_(shape.on_demand),
      buffers_(std::max<std::size_t>(shape.buffers, 2)) {
    for (Buffer& buffer : buffers_) {
        // Not zeroed: a small part touches only the pages it fills.
        buffer.bytes = std::make_unique_for_overwrite<char[]>(headroom + buffer_size_);  // NOLINT(*-avoid-c-arrays)
    }
    if (!on_demand_) {
        thread_ = std::thread([this] { produce(); });
    }
}

ReadAhead::~ReadAhead() {
    if (!thread_.joinable()) {
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    emptied_.notify_one();
    thread_.join();
}

void ReadAhead::produce() {
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            emptied_.wait(lock, [this] { return stop_ || ready_ < buffers_.size(); });
            if (stop_) {
                return;
            }
        }
        if (!fill_next()) {
            return;
        }
    }
}

bool ReadAhead::fill_next() {
    // The buffer is ours until it is published: the reader takes only ready ones.
    Buffer& buffer = buffers_[fill_];
    std::exception_ptr failure;
    try {
        buffer.count = read_(std::span<char>(buffer.bytes.get() + headroom, buffer_size_));
    } catch (...) {
        failure = std::current_exception();
        buffer.count = 0;
    }
    buffer.last = buffer.count == 0;
    {
        const std::lock_guard lock(mutex_);
        failure_ = failure;
        ++ready_;
    }
    filled_.notify_one();
    fill_ = (fill_ + 1) % buffers_.size();
    return !buffer.last;
}

void ReadAhead::release_front() {
    take_ = (take_ + 1) % buffers_.size();
    taken_ = 0;
    lent_ = false;
    {
        const std::lock_guard lock(mutex_);
        --ready_;
    }
    emptied_.notify_one();
}

void ReadAhead::await_ready(std::size_t held) {
    if (on_demand_) {
        // Only this thread fills and takes: no one else touches ready_.
        while (ready_ <= held) {
            fill_next();
        }
        return;
    }
    std::unique_lock lock(mutex_);
    filled_.wait(lock, [this, held] { return ready_ > held; });
}

ReadAhead::Buffer* ReadAhead::wait_for(std::size_t held) {
    await_ready(held);
    Buffer& buffer = buffers_[(take_ + held) % buffers_.size()];
    if (!buffer.last) {
        return &buffer;
    }
    ended_ = true;
    const std::lock_guard lock(mutex_);
    if (failure_) {
        std::rethrow_exception(failure_);
    }
    return nullptr;
}

std::span<const char> ReadAhead::borrow(std::span<const char> keep) {
    if (ended_ || keep.size() > headroom) {
        return {};
    }
    // The buffer in front, if it is still being taken, else the one after a lent one.
    Buffer* buffer = nullptr;
    const bool front_unfinished = !lent_ && taken_ > 0;
    if (front_unfinished) {
        buffer = &buffers_[take_];
    } else {
        buffer = wait_for(lent_ ? 1 : 0);
        if (buffer == nullptr) {
            return {};
        }
    }
    const std::size_t offset = front_unfinished ? taken_ : 0;
    char* start = buffer->bytes.get() + headroom + offset;
    if (!keep.empty()) {
        std::memmove(start - keep.size(), keep.data(), keep.size());  // `keep` may lie in the lent buffer
    }
    const std::span<const char> out(start - keep.size(), keep.size() + buffer->count - offset);
    if (lent_) {
        release_front();  // after the copy: `keep` may have been in it
    }
    taken_ = buffer->count;
    lent_ = true;
    return out;
}

std::size_t ReadAhead::read(std::span<char> out) {
    if (lent_) {
        release_front();
    }
    std::size_t done = 0;
    while (done < out.size() && !ended_) {
        await_ready(0);
        Buffer& buffer = buffers_[take_];
        if (buffer.last) {
            if (done > 0) {
                break;  // what came before the end, or before a failure, goes first
            }
            ended_ = true;
            const std::lock_guard lock(mutex_);
            if (failure_) {
                std::rethrow_exception(failure_);
            }
            break;
        }
        const std::size_t count = std::min(out.size() - done, buffer.count - taken_);
        std::memcpy(out.data() + done, buffer.bytes.get() + headroom + taken_, count);
        done += count;
        taken_ += count;
        if (taken_ == buffer.count) {
            release_front();
        }
    }
    return done;
}

}  // namespace workbook::xlsx

/*
 * Runs the inflating on a thread of its own, which fills slices in index order and queues them for
 * any number of reader threads. Readers take slices with next and hand their buffers back with
 * give_back for reuse. Each slice starts with the bytes carried over from the previous cut and
 * reads on until a start tag of the chosen name is found past its first byte. The mutex guards the
 * queue, the spare buffers, the count of slices out and the end and stop flags: ready_ wakes
 * readers and returned_ wakes the producer.
 */
#include "workbook/xlsx/slices/part_slices.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

namespace workbook::xlsx {

std::size_t last_start_tag(std::span<const char> bytes, std::string_view tag) noexcept {
    // The character after the name must be there to tell "<row " from "<rowBreaks".
    const std::size_t open = tag.size() + 1;
    if (bytes.size() <= open) {
        return 0;
    }
    // Starting at size - open - 1 keeps the character after the name in range (tag "row", 10
    // bytes: at starts at 5, and that character is byte 9); offset 0 is never taken, since a
    // slice's carried start tag sits there.
    for (std::size_t at = bytes.size() - open - 1; at > 0; --at) {
        if (bytes[at] != '<' || std::string_view(&bytes[at + 1], tag.size()) != tag) {
            continue;
        }
        const char next = bytes[at + open];
        if (next == ' ' || next == '>' || next == '/' || next == '\t' || next == '\r' || next == '\n') {
            return at;
        }
    }
    return 0;
}

// Clamped so that a slice is at least one byte, may grow to at least its first size, and one slice
// can always be out.
PartSlicer::PartSlicer(Read read, std::string tag, std::size_t slice_size, std::size_t max_slice,
                       std::size_t max_slices)
    : read_(std::move(read)),
      tag_(std::move(tag)),
      slice_size_(std::max<std::size_t>(slice_size, 1)),
      max_slice_(std::max(max_slice, slice_size_)),
      max_slices_(std::max<std::size_t>(max_slices, 1)) {
    thread_ = std::thread([this] { produce(); });
}

PartSlicer::~PartSlicer() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    // Wakes produce if it waits for a buffer to come back, so that join can return.
    returned_.notify_all();
    thread_.join();
}

bool PartSlicer::next(Slice& slice) {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [this] { return !queue_.empty() || ended_; });
    // Slices queued before a failure are still handed out in order; the failure is rethrown only
    // once the queue is empty.
    if (queue_.empty()) {
        if (failure_) {
            std::rethrow_exception(failure_);
        }
        return false;
    }
    slice = std::move(queue_.front());
    queue_.pop_front();
    return true;
}

void PartSlicer::give_back(Slice&& slice) {
    {
        const std::lock_guard lock(mutex_);
        slice.size = 0;
        spare_.push_back(std::move(slice));
        // Freeing a place lets produce start filling another slice.
        --out_;
    }
    returned_.notify_one();
}

void PartSlicer::reserve(Slice& slice, std::size_t capacity) const {
    if (slice.buffer.size() < capacity) {
        slice.buffer.resize(capacity);
    }
}

void PartSlicer::fill(Slice& slice, std::string& carry) {
    // Room to read a little past the cut's search start without growing.
    constexpr std::size_t read_size = std::size_t{64} << 10U;
    reserve(slice, slice_size_ + read_size);
    std::memcpy(slice.buffer.data(), carry.data(), carry.size());
    slice.size = carry.size();
    carry.clear();
    std::size_t target = slice_size_;
    for (;;) {
        while (slice.size < target) {
            if (slice.buffer.size() - slice.size < read_size) {
                // Growing at least doubles the buffer, so a slice read past slice_size still reads
                // in 64 KiB steps.
                reserve(slice, std::max(slice.buffer.size() * 2, slice.size + read_size));
            }
            const std::size_t wanted = std::min(read_size, target - slice.size);
            const std::size_t count = read_(std::span<char>(slice.buffer.data() + slice.size, wanted));
            if (count == 0) {
                // At the end of the part the slice keeps all it read, uncut.
                slice.last = true;
                return;
            }
            slice.size += count;
        }
        const std::size_t cut = last_start_tag(slice.bytes(), tag_);
        if (cut != 0) {
            carry.assign(slice.buffer.data() + cut, slice.size - cut);
            slice.size = cut;
            return;
        }
        if (slice.size >= max_slice_) {
            throw NoPlaceToCut{{xml::LeftReason::slice}};
        }
        // With 4 MiB and 64 MiB the target runs 4, 8, 16, 32, 64 MiB, then the throw above.
        target = std::min(target * 2, max_slice_);
    }
}

void PartSlicer::produce() {
    std::string carry;
    for (std::size_t index = 0;; ++index) {
        Slice slice;
        {
            std::unique_lock lock(mutex_);
            // Blocks while max_slices slices are out, so the inflating stays only a few slices
            // ahead of the readers.
            returned_.wait(lock, [this] { return stop_ || out_ < max_slices_; });
            if (stop_) {
                return;
            }
            if (!spare_.empty()) {
                slice = std::move(spare_.back());
                spare_.pop_back();
            }
            ++out_;
        }
        slice.index = index;
        slice.last = false;
        std::exception_ptr failure;
        try {
            fill(slice, carry);
        } catch (...) {
            failure = std::current_exception();
        }
        const bool end = failure || slice.last;
        {
            const std::lock_guard lock(mutex_);
            // Reset on each success; on failure the slice is dropped and ended_ lets next report
            // it.
            failure_ = failure;
            if (!failure) {
                queue_.push_back(std::move(slice));
            }
            ended_ = end;
        }
        ready_.notify_all();
        if (end) {
            return;
        }
    }
}

}  // namespace workbook::xlsx

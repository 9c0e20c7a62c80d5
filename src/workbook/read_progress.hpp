// How far a read has come through its worksheet, for a display on another
// thread. The unit is the worksheet's bytes: the inflated part of an .xlsx, the
// sheet's substream of an .xls. Readers move it on per block of bytes, never per
// cell, so that counting costs nothing next to reading.
#pragma once

#include <atomic>
#include <cstdint>

namespace workbook {

class ReadProgress {
public:
    ReadProgress() = default;
    ReadProgress(const ReadProgress&) = delete;
    ReadProgress& operator=(const ReadProgress&) = delete;
    ReadProgress(ReadProgress&&) = delete;
    ReadProgress& operator=(ReadProgress&&) = delete;
    virtual ~ReadProgress() = default;

    // Never more than total(); both 0 while no worksheet is being read.
    std::uint64_t done() const noexcept { return done_.load(std::memory_order_relaxed); }
    std::uint64_t total() const noexcept { return total_.load(std::memory_order_acquire); }

    // A worksheet of `total` bytes, nothing of it read yet; 0 for none.
    void begin(std::uint64_t total) noexcept;
    // Moves done on to `position`, or to the total if that is less; never back.
    void reach(std::uint64_t position) noexcept;
    void finish() noexcept { reach(total()); }

protected:
    // After done has moved, on the reading thread (one of several when a part is
    // read in slices), for a watcher that must see every step.
    virtual void moved() noexcept {}

private:
    std::atomic<std::uint64_t> done_{0};
    std::atomic<std::uint64_t> total_{0};
};

// One pass of a reader over the worksheet's bytes, counted from any of its
// threads. A pass that reads the bytes again after another gave up moves the
// progress on only once it is past where that one stopped.
class ProgressPass {
public:
    explicit ProgressPass(ReadProgress* progress) noexcept : progress_(progress) {}

    void add(std::uint64_t bytes) noexcept {
        if (progress_ != nullptr) {
            progress_->reach(counted_.fetch_add(bytes, std::memory_order_relaxed) + bytes);
        }
    }

private:
    ReadProgress* progress_;  // null: nothing is counted
    std::atomic<std::uint64_t> counted_{0};
};

}  // namespace workbook

// A ceiling on what reading one workbook may hold in memory. Linux overcommits,
// so a failed allocation is no warning: readers charge what they keep and are
// stopped with the "too large" error before the machine is.
#pragma once

#include <atomic>
#include <cstddef>

namespace workbook {

// Half of the physical memory.
std::size_t default_memory_budget();

// Shared by the threads that read one worksheet; charges are rare (per block), so one atomic serves.
class MemoryBudget {
public:
    explicit MemoryBudget(std::size_t limit = default_memory_budget()) : limit_(limit) {}

    // Throws Error(too_large) when the total would pass the limit.
    void charge(std::size_t bytes);
    void release(std::size_t bytes) noexcept;
    std::size_t used() const noexcept { return used_.load(std::memory_order_relaxed); }
    std::size_t limit() const noexcept { return limit_; }

private:
    std::size_t limit_;
    std::atomic<std::size_t> used_ = 0;
};

}  // namespace workbook

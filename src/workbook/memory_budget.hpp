// A ceiling on what reading one workbook may hold in memory. Linux overcommits,
// so a failed allocation is no warning: readers charge what they keep and are
// stopped with the "too large" error before the machine is.
#pragma once

#include <atomic>
#include <cstddef>
#include <utility>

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

// Bytes charged to a budget for as long as the charge lives: every holder of
// memory charges through one, so that whatever way a reading ends, successful
// or failed, the budget is given back what it was charged.
class BudgetCharge {
public:
    BudgetCharge() = default;  // charged to no budget, and holding nothing
    explicit BudgetCharge(MemoryBudget& budget, std::size_t bytes = 0) : budget_(&budget) { add(bytes); }
    BudgetCharge(const BudgetCharge&) = delete;
    BudgetCharge& operator=(const BudgetCharge&) = delete;
    BudgetCharge(BudgetCharge&& other) noexcept : budget_(other.budget_), bytes_(std::exchange(other.bytes_, 0)) {}
    BudgetCharge& operator=(BudgetCharge&& other) noexcept {
        if (this != &other) {
            clear();
            budget_ = other.budget_;
            bytes_ = std::exchange(other.bytes_, 0);
        }
        return *this;
    }
    ~BudgetCharge() { clear(); }

    std::size_t bytes() const noexcept { return bytes_; }

    // Throws Error(too_large), nothing charged, when the budget would be passed.
    void add(std::size_t bytes) {
        if (bytes != 0) {
            budget_->charge(bytes);
            bytes_ += bytes;
        }
    }
    // Gives back up to `bytes` of the charge.
    void give_back(std::size_t bytes) noexcept {
        bytes = bytes < bytes_ ? bytes : bytes_;
        if (bytes != 0) {
            budget_->release(bytes);
            bytes_ -= bytes;
        }
    }
    // Makes the charge `bytes`, either way.
    void set(std::size_t bytes) {
        if (bytes > bytes_) {
            add(bytes - bytes_);
        } else {
            give_back(bytes_ - bytes);
        }
    }
    // Takes over another charge to the same budget.
    void absorb(BudgetCharge&& other) noexcept { bytes_ += std::exchange(other.bytes_, 0); }
    void clear() noexcept { give_back(bytes_); }

private:
    MemoryBudget* budget_ = nullptr;
    std::size_t bytes_ = 0;
};

}  // namespace workbook

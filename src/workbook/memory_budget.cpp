/*
 * Counts the bytes charged to a shared budget with compare-and-swap loops, refusing any charge
 * that would pass the limit.
 */
#include "workbook/memory_budget.hpp"

#include <string>

#include "platform/platform.hpp"
#include "workbook/error.hpp"

namespace workbook {

std::size_t default_memory_budget() {
    return platform::physical_memory_bytes() / 2;
}

void MemoryBudget::charge(std::size_t bytes) {
    std::size_t used = used_.load(std::memory_order_relaxed);
    do {
        // Comparing with limit_ - used avoids the overflow that used + bytes could hit.
        if (bytes > limit_ - used) {
            throw Error(ErrorKind::too_large, "表格所需内存超过 " + std::to_string(limit_ >> 20U) + " MiB 的上限");
        }
    } while (!used_.compare_exchange_weak(used, used + bytes, std::memory_order_relaxed));
}

void MemoryBudget::release(std::size_t bytes) noexcept {
    std::size_t used = used_.load(std::memory_order_relaxed);
    // A release larger than what is held brings the total to zero rather than wrapping.
    while (!used_.compare_exchange_weak(used, bytes > used ? 0 : used - bytes, std::memory_order_relaxed)) {
    }
}

}  // namespace workbook

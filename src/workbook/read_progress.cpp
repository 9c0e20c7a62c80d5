#include "workbook/read_progress.hpp"

#include <algorithm>

namespace workbook {

void ReadProgress::begin(std::uint64_t total) noexcept {
    // done first: a display that sees the new total sees no old progress with it.
    done_.store(0, std::memory_order_relaxed);
    total_.store(total, std::memory_order_release);
    moved();
}

void ReadProgress::reach(std::uint64_t position) noexcept {
    const std::uint64_t target = std::min(position, total());
    std::uint64_t now = done();
    while (now < target && !done_.compare_exchange_weak(now, target, std::memory_order_relaxed)) {
    }
    if (now < target) {
        moved();
    }
}

}  // namespace workbook

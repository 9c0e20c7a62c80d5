#include "memory_admission.hpp"

#include <algorithm>
#include <limits>

namespace cli {

std::size_t MemoryAdmission::admit(std::size_t bytes) {
    const std::size_t taken = std::min(bytes, budget_);
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [&] { return waiting_alone_ == 0 && (used_ == 0 || taken <= budget_ - used_); });
    used_ += taken;
    return taken;
}

std::size_t MemoryAdmission::admit_alone() {
    std::unique_lock lock(mutex_);
    ++waiting_alone_;
    freed_.wait(lock, [&] { return used_ == 0; });
    --waiting_alone_;
    used_ = budget_;
    // Others wait on this one's leaving now, not on its waiting.
    freed_.notify_all();
    return budget_;
}

void MemoryAdmission::release(std::size_t taken) {
    {
        const std::lock_guard lock(mutex_);
        used_ -= taken;
    }
    freed_.notify_all();
}

std::size_t MemoryAdmission::in_use() const {
    const std::lock_guard lock(mutex_);
    return used_;
}

std::size_t estimated_need(std::uint64_t file_size, bool zip_package) {
    // Shared strings and cells of an .xlsx commonly inflate ten times and more.
    const std::uint64_t factor = zip_package ? 12 : 3;
    const std::uint64_t limit = std::numeric_limits<std::size_t>::max() / factor;
    return static_cast<std::size_t>(std::min(file_size, limit) * factor);
}

}  // namespace cli

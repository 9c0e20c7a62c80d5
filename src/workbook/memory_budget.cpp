#include "workbook/memory_budget.hpp"

#include <string>

#include "platform/platform.hpp"
#include "workbook/error.hpp"

namespace workbook {

std::size_t default_memory_budget() {
    return platform::physical_memory_bytes() / 2;
}

void MemoryBudget::charge(std::size_t bytes) {
    if (bytes > limit_ - used_) {
        throw Error(ErrorKind::too_large, "表格所需内存超过 " + std::to_string(limit_ >> 20U) + " MiB 的上限");
    }
    used_ += bytes;
}

}  // namespace workbook

// The part of a fresh block that populate_memory makes resident, on every system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace platform {

struct PageRange {
    void* start;
    std::size_t size;
};

// The whole pages inside `size` bytes at `data`, or nothing for a block below 64 KiB,
// which comes from pages the allocator already uses. A page the block only partly
// covers may hold another allocation, so it is left out.
inline std::optional<PageRange> pages_to_populate(void* data, std::size_t size, std::uintptr_t page) noexcept {
    constexpr std::size_t populated_from = std::size_t{64} << 10U;
    if (size < populated_from) {
        return std::nullopt;
    }
    const auto address = reinterpret_cast<std::uintptr_t>(data);  // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
    const std::uintptr_t begin = (address + page - 1) & ~(page - 1);
    const std::uintptr_t end = (address + size) & ~(page - 1);
    if (end <= begin) {
        return std::nullopt;
    }
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast,performance-no-int-to-ptr)
    return PageRange{reinterpret_cast<void*>(begin), end - begin};
}

}  // namespace platform

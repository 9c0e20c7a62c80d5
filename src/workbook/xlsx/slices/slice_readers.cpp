/*
 * Decides how many readers share one part's slices.
 */
#include "workbook/xlsx/slices/slice_readers.hpp"

#include <algorithm>
#include <thread>

namespace workbook::xlsx {

std::size_t slice_readers(std::size_t threads) {
    constexpr std::size_t most = 8;
    // Zero asks for one per core: 16 cores give 8, and a reported count of 0 gives 1.
    return std::clamp<std::size_t>(threads != 0 ? threads : std::thread::hardware_concurrency(), 1, most);
}

}  // namespace workbook::xlsx

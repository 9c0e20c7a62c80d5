// What a reader reads: a file on disk, or a file's bytes already in memory (tests, fuzzing).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "workbook/memory_budget.hpp"

namespace workbook {

class Source {
public:
    // A regular file of `size` bytes, as the reading entry checked it.
    static Source file(std::filesystem::path path, std::uint64_t size);
    // Bytes that outlive the source.
    static Source memory(std::span<const std::byte> bytes);

    bool in_memory() const noexcept { return in_memory_; }
    const std::filesystem::path& path() const noexcept { return path_; }  // empty in memory
    std::span<const std::byte> bytes() const noexcept { return bytes_; }  // empty on disk
    std::uint64_t size() const noexcept { return size_; }

private:
    std::filesystem::path path_;
    std::span<const std::byte> bytes_;
    std::uint64_t size_ = 0;
    bool in_memory_ = false;
};

// A whole file in memory, charged to a budget for as long as it is held.
class LoadedFile {
public:
    // Reads a file source into memory (throws Error: too large, no permission); a
    // memory source is taken as it is, uncharged.
    LoadedFile(const Source& source, MemoryBudget& budget);

    std::span<const std::byte> bytes() const noexcept { return bytes_; }

private:
    BudgetCharge charge_;
    std::vector<std::byte> storage_;
    std::span<const std::byte> bytes_;
};

}  // namespace workbook

// Reading the first worksheet of a workbook, whatever its format.
#pragma once

#include <cstddef>
#include <filesystem>

#include "workbook/table.hpp"

namespace workbook {

struct ReadOptions {
    std::size_t memory_budget = 0;  // bytes; 0 means default_memory_budget()
};

// Looks at the file's content, not its name, and reads its first worksheet
// with the matching reader. Throws Error, with the path set, on any failure.
Table read_first_sheet(const std::filesystem::path& path, const ReadOptions& options = {});

}  // namespace workbook

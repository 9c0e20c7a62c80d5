// Reading a worksheet of a workbook, whatever its format.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "workbook/memory_budget.hpp"
#include "workbook/read_paths.hpp"
#include "workbook/read_progress.hpp"
#include "workbook/sheet_choice.hpp"
#include "workbook/sheet_stream.hpp"
#include "workbook/table.hpp"

namespace workbook {

struct ReadOptions {
    std::size_t memory_budget = 0;  // bytes; 0 means default_memory_budget()
    // Charged instead of a budget of the read's own (memory_budget is then not
    // looked at): reads that run at once share it.
    MemoryBudget* shared_budget = nullptr;
    SheetChoice sheet;                 // the first worksheet unless it says otherwise
    ReadProgress* progress = nullptr;  // how far the worksheet has been read; null for no one
    // Set by read_sheet when the file only carries an Excel name: what it really
    // was, in a few Chinese words ("网页（HTML）"); left alone for workbooks.
    std::string* found = nullptr;
    PathChoice path{};           // which readings the reader may use
    ReadPaths* paths = nullptr;  // which reading read each part; null for no one
    // Where the rows may go as they are read (sheet_stream.hpp); null: all into the table.
    SheetStream* stream = nullptr;
};

// Looks at the file's content, not its name, and reads the worksheet that
// options.sheet chooses (the first by default) with the matching reader. Throws
// Error, with the path set, on any failure.
Table read_sheet(const std::filesystem::path& path, const ReadOptions& options = {});

// The names of the workbook's worksheets in tab order, as SheetChoice counts them.
std::vector<std::string> sheet_names(const std::filesystem::path& path, const ReadOptions& options = {});

}  // namespace workbook

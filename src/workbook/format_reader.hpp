// The one interface of every file format's reader. read.cpp tells a file's format
// by its content and hands it to that format's reader; a new format is a new folder
// with such a reader and one line in read.cpp.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "workbook/memory_budget.hpp"
#include "workbook/read_paths.hpp"
#include "workbook/read_progress.hpp"
#include "workbook/sheet_choice.hpp"
#include "workbook/sheet_stream.hpp"
#include "workbook/source.hpp"
#include "workbook/table.hpp"

namespace workbook {

// What reading one worksheet takes besides the file.
struct SheetRequest {
    // Not explicit: `{budget}` asks for the first worksheet.
    SheetRequest(MemoryBudget& budget, SheetChoice sheet = {}, ReadProgress* progress = nullptr)
        : budget(budget), sheet(std::move(sheet)), progress(progress) {}

    MemoryBudget& budget;              // everything the read holds is charged here
    SheetChoice sheet;                 // the first worksheet unless it says otherwise
    ReadProgress* progress = nullptr;  // moved on per block of the worksheet; null for no one
    // Readers of files that only carry an Excel name (web pages, text) set it to
    // what the file really was, in a few Chinese words; null for no one.
    std::string* found = nullptr;
    PathChoice path{};           // which readings the reader may use
    ReadPaths* paths = nullptr;  // where the reader notes which reading read each part; null for no one
    // Where a reader that can may hand the rows on as it reads them (sheet_stream.hpp):
    // once it is closed, the table holds only the worksheet's first and last rows.
    SheetStream* stream = nullptr;
};

// Both throw Error on any failure, with the cause and the places it passed.
struct FormatReader {
    // The worksheets' names in tab order, as SheetChoice counts them.
    std::vector<std::string> (*sheet_names)(const Source& source, MemoryBudget& budget);
    // The chosen worksheet's cells into `table`.
    void (*read_sheet)(const Source& source, const SheetRequest& request, TableBuilder& table);
};

// One format's reader, without looking at the content first (tests, fuzzing).
Table read_with(const FormatReader& format, const Source& source, const SheetRequest& request);

}  // namespace workbook

// The workbook globals: what the sheets need from the records before the first sheet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/memory_budget.hpp"
#include "workbook/number_format.hpp"
#include "workbook/xls/biff_text.hpp"

namespace workbook::xls {

// The shared string table (SST): all texts in one arena.
class SharedStrings {
public:
    explicit SharedStrings(MemoryBudget& budget) : charge_(budget) {}

    std::size_t size() const noexcept { return ends_.size(); }
    std::string_view at(std::size_t index) const {
        const std::size_t begin = index == 0 ? 0 : ends_[index - 1];
        return std::string_view(arena_).substr(begin, ends_[index] - begin);
    }

    // Reads the strings of an SST record and its CONTINUE records, as many as
    // there are: writers get the count in the SST's header wrong.
    void read(ContinuedReader& in, TextDecoder& decoder);

private:
    std::string arena_;
    std::vector<std::size_t> ends_;
    BudgetCharge charge_;
};

struct SheetEntry {
    std::uint32_t position = 0;  // of the sheet's BOF record in the stream
    std::uint8_t type = 0;       // 0 worksheet or dialog, 1 macro sheet, 2 chart, 6 module
    std::string name;            // empty when it could not be read
};

struct Globals {
    explicit Globals(MemoryBudget& budget) : strings(budget) {}

    bool date1904 = false;
    std::vector<FormatClass> xf_classes;  // by XF index; style XFs count as general
    std::vector<SheetEntry> sheets;       // in tab order
    std::size_t end = 0;                  // where the records after the globals start
    SharedStrings strings;

    FormatClass format_of(std::uint16_t xf) const {
        return xf < xf_classes.size() ? xf_classes[xf] : FormatClass::general;
    }
};

// Reads the globals from the record after the workbook's BOF up to their EOF.
// Sets the decoder's code page. The records after a FILEPASS must have been decrypted.
void read_globals(RecordReader& records, TextDecoder& decoder, Globals& globals);

}  // namespace workbook::xls

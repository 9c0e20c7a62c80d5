// The fast scanner's reader of a shared string table part: the items' texts,
// as sheet_scanner.hpp reads a worksheet's cells, and with the same rule for
// what it leaves to the XML parser.
#pragma once

#include <span>
#include <string_view>

#include "workbook/memory_budget.hpp"
#include "workbook/xlsx/bytes/read_ahead.hpp"
#include "workbook/xlsx/tokens/scan_place.hpp"
#include "workbook/xml/read_again.hpp"

namespace workbook::xlsx {

// Receives the items of a shared string table: each item's texts as they stand
// in the part (references replaced, escapes not yet decoded).
class StringItems {
public:
    StringItems() = default;
    StringItems(const StringItems&) = delete;
    StringItems& operator=(const StringItems&) = delete;
    StringItems(StringItems&&) = delete;
    StringItems& operator=(StringItems&&) = delete;
    virtual ~StringItems() = default;

    virtual void begin_item() = 0;
    virtual void append_text(std::string_view text) = 0;
    virtual void end_item() = 0;
};

// Reads a shared string table part to its end, as scan_worksheet reads a worksheet.
bool scan_shared_strings(const ReadPart& read, StringItems& items, MemoryBudget& budget,
                         xml::HandOver* hand_over = nullptr);
bool scan_shared_strings(ReadAhead& ahead, StringItems& items, MemoryBudget& budget,
                         xml::HandOver* hand_over = nullptr);

// Reads a slice of a shared string table part, as scan_worksheet_slice does: a slice after the first
// starts between two items, and the last ends the part.
bool scan_shared_strings_slice(std::span<const char> bytes, SlicePlace place, RootNamespaces& root, StringItems& items);

}  // namespace workbook::xlsx

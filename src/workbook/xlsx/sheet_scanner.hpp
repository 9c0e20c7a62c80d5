// A fast reader for the cells of a worksheet part and for the shared string
// table, for the XML that spreadsheet programs write. It is as strict as the XML parser about what it reads (tags
// balanced, attributes quoted and unique, references valid, UTF-8 valid), and
// stops at anything it does not handle itself or finds wrong: a DOCTYPE, a
// comment, CDATA, a processing instruction, an unusual namespace declaration, a
// malformed construct or a damaged cell. The caller then reads the whole part
// again with the XML parser, which is the reference and says what is wrong.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/memory_budget.hpp"
#include "workbook/xlsx/read_ahead.hpp"
#include "workbook/xlsx/sheet_cells.hpp"

namespace workbook::xlsx {

// Reads the part through `read` (fills the buffer it is given, 0 at the end) up
// to the end of its sheetData. True when the cells were read; false when the
// scanner stopped and the part must be read again from its start.
bool scan_worksheet(const std::function<std::size_t(std::span<char>)>& read, SheetCells& cells, MemoryBudget& budget);
// The same from a read-ahead, whose buffers are scanned where they are.
bool scan_worksheet(ReadAhead& ahead, SheetCells& cells, MemoryBudget& budget);

// Where a slice of a part lies (see part_slices.hpp): the whole part; the first
// slice, which starts it and ends between two rows of its sheetData (or two
// items of a shared string table); a middle slice, which starts and ends
// there; the last, which ends the sheetData (or the part).
enum class SlicePlace : std::uint8_t { whole, first, middle, last };

// The namespace prefixes that the root element declares, which the slices
// after the first are read under.
struct RootNamespaces {
    std::vector<std::string> prefixes;
    std::vector<std::string> uris;
};

// Reads one slice held in memory. The first (or whole) slice fills `root`; the
// others read it, and their first row must carry its number. False when the
// scanner stopped, or when the slice does not begin or end where its place
// says: the part must then be read again in one piece.
bool scan_worksheet_slice(std::span<const char> bytes, SlicePlace place, RootNamespaces& root, SheetCells& cells,
                          MemoryBudget& budget);

// The same for a slice of a shared string table part: a slice after the first
// starts between two items, and the last ends the part.
class StringItems;
bool scan_shared_strings_slice(std::span<const char> bytes, SlicePlace place, RootNamespaces& root, StringItems& items,
                               MemoryBudget& budget);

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

// The same for a shared string table part, read to its end.
bool scan_shared_strings(const std::function<std::size_t(std::span<char>)>& read, StringItems& items,
                         MemoryBudget& budget);
bool scan_shared_strings(ReadAhead& ahead, StringItems& items, MemoryBudget& budget);

}  // namespace workbook::xlsx

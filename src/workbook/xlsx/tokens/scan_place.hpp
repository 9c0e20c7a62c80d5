// Where the fast scanner reads: a whole part, or one slice of it (see
// part_slices.hpp), and what the first slice tells the others.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace workbook::xlsx {

// Fills the buffer it is given from a part and returns the count, 0 at its end.
using ReadPart = std::function<std::size_t(std::span<char>)>;

// The whole part; the first slice, which starts it and ends between two rows of
// its sheetData (or two items of a shared string table); a middle slice, which
// starts and ends there; the last, which ends the sheetData (or the part).
enum class SlicePlace : std::uint8_t { whole, first, middle, last };

// The namespace prefixes that the root element declares, which the slices
// after the first are read under.
struct RootNamespaces {
    std::vector<std::string> prefixes;
    std::vector<std::string> uris;
};

}  // namespace workbook::xlsx

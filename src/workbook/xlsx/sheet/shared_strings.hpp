// The shared string table: every string of the workbook once, referenced by
// index from cells of type "s". Kept decoded in blocks; what it holds is
// charged to the memory budget as it grows, whatever counts the part claims.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/memory_budget.hpp"
#include "workbook/text_block.hpp"
#include "workbook/xlsx/package/zip_archive.hpp"
#include "workbook/xlsx/part_route.hpp"
#include "workbook/xlsx/slices/part_slices.hpp"

namespace workbook::xlsx {

class SharedStrings {
public:
    SharedStrings() = default;
    // Along `route` (part_route.hpp): the fast scanner, on slices of a large part
    // or in one piece, and the XML parser for what the scanner leaves; or the XML
    // parser alone.
    static SharedStrings read(const ZipArchive& archive, std::uint64_t entry, std::string_view part_name,
                              MemoryBudget& budget, const PartRoute& route = {});
    // The fast scanner on slices alone: nothing (and nothing charged) when the
    // part is to be read in one piece. Throws only Error(too_large) and what
    // allocating threw.
    static std::optional<SharedStrings> read_in_slices(const ZipArchive& archive, std::uint64_t entry,
                                                       MemoryBudget& budget, const SliceOptions& slicing);

    std::size_t size() const noexcept { return ends_.size(); }
    std::optional<std::string_view> at(std::uint64_t index) const noexcept {
        if (index >= ends_.size()) {
            return std::nullopt;
        }
        const std::uint64_t end = ends_[index];
        const std::uint64_t block = end >> 32U;
        // A string that starts a block starts at its beginning.
        const std::uint64_t begin = index > 0 && ends_[index - 1] >> 32U == block ? ends_[index - 1] & 0xFFFFFFFFU : 0;
        return std::string_view(blocks_[block]).substr(begin, (end & 0xFFFFFFFFU) - begin);
    }
    // Whether the string at a valid index is plain (csv::is_plain), found once for all its cells.
    bool plain(std::uint64_t index) const noexcept { return plain_[index]; }

private:
    friend class SharedStringsHandler;

    // The strings, each whole in one block; blocks are only ever added, so the
    // table is never copied as it grows.
    std::vector<TextBlock> blocks_;
    std::vector<std::uint64_t> ends_;  // per string: its block << 32 | where it ends in it
    std::vector<bool> plain_;
    BudgetCharge charge_;  // for what they hold, while they are read and for as long as they live
};

}  // namespace workbook::xlsx

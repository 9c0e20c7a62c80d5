/*
 * Reads a worksheet part on several threads by handing SheetReading to read_part_in_slices. The
 * first slice is scanned straight into the caller's table. Every other slice is scanned into a
 * TableBuilder of its own, charged to the same budget, and those builders are appended to the
 * table in slice order. scan_slice_rows is the step every slice shares: it scans cells through a
 * SheetCells, then settles the builder, or clears it when the scanner left the slice. Progress
 * grows by each slice's byte count once that slice is scanned.
 */
#include "workbook/xlsx/slices/sheet_slices.hpp"

#include <optional>
#include <span>
#include <utility>

#include "workbook/xlsx/sheet/sheet_scanner.hpp"
#include "workbook/xlsx/slices/slice_readers.hpp"

namespace workbook::xlsx {

namespace {

// Each slice's cells go into a table builder of its own, joined to the table in order.
class SheetReading {
public:
    using Piece = TableBuilder;

    SheetReading(const WorksheetContext& context, TableBuilder& table, MemoryBudget& budget)
        : context_(context), table_(table), budget_(budget), pass_(context.progress) {}

    bool read_first(std::span<const char> bytes, SlicePlace place, RootNamespaces& root) {
        // The first slice fills `root`, and read_in_slices hands that root to every later slice.
        if (!scan_slice_rows(bytes, place, root, context_, table_, budget_)) {
            return false;
        }
        pass_.add(bytes.size());
        return true;
    }

    std::optional<Piece> read_piece(std::span<const char> bytes, SlicePlace place, const RootNamespaces& root) {
        TableBuilder piece(budget_);
        // The scan takes the root by non-const reference, while every reader shares the one it is
        // given, so each slice scans a copy.
        RootNamespaces names = root;
        if (!scan_slice_rows(bytes, place, names, context_, piece, budget_)) {
            return std::nullopt;
        }
        // Counted once scanned, not once inflated: the slicer runs several slices ahead.
        pass_.add(bytes.size());
        return piece;
    }

    // Refused when rows reach back across a cut: their order decides which cell wins.
    bool join(Piece&& piece) { return table_.append(std::move(piece)); }

    // Called for pieces that are never joined, such as those left waiting when the readers stop,
    // so that what they were charged goes back.
    static void discard(Piece& piece) noexcept { piece.clear(); }

    // read_part_in_slices calls this whenever slicing is given up, which leaves the table,
    // required to be new, as it was.
    void abandon() noexcept { table_.clear(); }

private:
    const WorksheetContext& context_;
    TableBuilder& table_;
    MemoryBudget& budget_;
    ProgressPass pass_;
};

}  // namespace

bool scan_slice_rows(std::span<const char> bytes, SlicePlace place, RootNamespaces& root,
                     const WorksheetContext& context, TableBuilder& rows, MemoryBudget& budget, bool keep_room) {
    bool read = false;
    {
        // SheetCells lives only in this block, so it is gone before rows is cleared or settled
        // below.
        SheetCells cells(context, rows, budget);
        read = scan_worksheet_slice(bytes, place, root, cells);
    }
    if (!read) {
        // A failed slice leaves its builder empty, so nothing it half read stays charged or gets
        // joined.
        rows.clear();
        return false;
    }
    if (keep_room) {
        // The streaming reader passes true: it reuses its builders, so it keeps the last block's
        // room.
        rows.settle_keeping_room();
    } else {
        rows.settle();
    }
    return true;
}

bool scan_worksheet_in_slices(const ZipArchive& archive, std::uint64_t entry, const WorksheetContext& context,
                              TableBuilder& table, MemoryBudget& budget, const SliceOptions& options) {
    SheetReading reading(context, table, budget);
    // Slices start at row elements; on false the table has been abandoned and the part is read in
    // one piece.
    return read_part_in_slices(archive, entry, "row", reading, options);
}

}  // namespace workbook::xlsx

#include "workbook/xlsx/slices/streamed_slices.hpp"

#include <atomic>
#include <deque>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "workbook/xlsx/slices/sheet_slices.hpp"
#include "workbook/xlsx/slices/slice_readers.hpp"

namespace workbook::xlsx {

namespace {

// A slice's rows, and their records once the width of a record is known.
struct StreamedPiece {
    TableBuilder rows;
    std::string records;
    std::uint32_t width = 0;  // of the records; 0 before they are made
    BudgetCharge records_charge;
};

// Every record has the width of the first slice that holds a row: a later row
// that is wider gives streaming up. Slices are made into records on the
// readers' threads once that width is known, and in turn otherwise.
class StreamedReading {
public:
    using Piece = StreamedPiece;

    StreamedReading(const WorksheetContext& context, TableBuilder& table, MemoryBudget& budget, SheetStream& stream)
        : context_(context), table_(table), budget_(budget), stream_(stream), pass_(context.progress) {}

    bool read_first(std::span<const char> bytes, SlicePlace place, RootNamespaces& root) {
        if (!scan_slice_rows(bytes, place, root, context_, table_, budget_)) {
            return false;
        }
        pass_.add(bytes.size());
        joined_any_ = table_.first_row_given() != max_rows;
        last_given_ = table_.last_row_given();
        if (!table_.holds_rows()) {
            return true;  // the width comes with the first row
        }
        width_ = table_.column_span();
        stream_.begin(width_);
        std::optional<std::string> records = stream_.records(table_, width_);
        if (!records || !stream_.write(table_.first_stored_row(), std::move(*records))) {
            return refuse();
        }
        last_stored_ = table_.last_stored_row();
        return true;
    }

    std::optional<Piece> read_piece(std::span<const char> bytes, SlicePlace place, const RootNamespaces& root) {
        Piece piece{spare_rows(), {}, 0, BudgetCharge(budget_)};
        const std::uint32_t width = width_.load();
        RootNamespaces names = root;
        const bool read = scan_slice_rows(bytes, place, names, context_, piece.rows, budget_, /*keep_room=*/true);
        if (!read || (width != 0 && piece.rows.column_span() > width) ||
            (width != 0 && piece.rows.holds_rows() && !make_records(piece, width))) {
            if (read) {
                refuse();
            }
            discard(piece);
            return std::nullopt;
        }
        pass_.add(bytes.size());
        return piece;
    }

    // Refused when rows reach back across a cut, as a table would refuse them.
    bool join(Piece&& piece) {
        TableBuilder& rows = piece.rows;
        if (rows.first_row_given() == max_rows) {
            return true;  // given nothing
        }
        if (joined_any_ && rows.first_row_given() <= last_given_) {
            return false;
        }
        joined_any_ = true;
        last_given_ = rows.last_row_given();
        if (!rows.holds_rows()) {
            keep_for_reuse(std::move(rows));
            return true;
        }
        std::uint32_t empty_rows = rows.first_stored_row();
        if (width_ == 0) {
            width_ = rows.column_span();
            stream_.begin(width_);
        } else {
            empty_rows -= last_stored_ + 1;
        }
        if (rows.column_span() > width_ || (piece.width != width_ && !make_records(piece, width_)) ||
            !stream_.write(empty_rows, std::move(piece.records))) {
            return refuse();
        }
        piece.records_charge.clear();
        last_stored_ = rows.last_stored_row();
        keep_edges(std::move(rows));
        return true;
    }

    static void discard(Piece& piece) noexcept {
        piece.rows.clear();
        piece.records = std::string();
        piece.records_charge.clear();
    }

    void abandon() noexcept {
        table_.clear();
        tail_.clear();
        spare_.clear();
        stream_.reset();
    }

    // After every slice is joined: the table gets the last rows, the stream its end.
    // False when no slice held a row: there was nothing to stream.
    bool finish() {
        if (width_ == 0) {
            return refuse();
        }
        for (TableBuilder& rows : tail_) {
            table_.append(std::move(rows));
        }
        tail_.clear();
        spare_.clear();
        stream_.close();
        return true;
    }

    // Whether streaming was given up for what only the stream asks (the width, the
    // records' size, the file), rather than for what reading in slices gives up too.
    bool refused() const noexcept { return refused_; }

private:
    bool refuse() noexcept {
        refused_ = true;
        return false;
    }

    bool make_records(Piece& piece, std::uint32_t width) const {
        std::optional<std::string> records = stream_.records(piece.rows, width);
        if (!records) {
            return false;
        }
        piece.records = std::move(*records);
        piece.width = width;
        piece.records_charge.add(piece.records.capacity());
        return true;
    }

    // The first rows join the table at once; the last are known only at the end.
    void keep_edges(TableBuilder&& rows) {
        if (tail_.empty() && rows.first_stored_row() < streamed_edge_rows) {
            table_.append(std::move(rows));
            return;
        }
        tail_.push_back(std::move(rows));
        while (tail_.size() > 1 && tail_.front().last_stored_row() + streamed_edge_rows <= last_stored_) {
            keep_for_reuse(std::move(tail_.front()));
            tail_.pop_front();
        }
    }

    // A builder whose rows were handed on, emptied for a later slice: the
    // system's fresh memory costs more than the scanning on some systems.
    void keep_for_reuse(TableBuilder&& rows) noexcept {
        constexpr std::size_t most_kept = 8;
        try {
            rows.clear_for_reuse();
            const std::lock_guard lock(spare_mutex_);
            if (spare_.size() < most_kept) {
                spare_.push_back(std::move(rows));
            }
        } catch (...) {
            rows.clear();  // dropped: a later slice asks for fresh memory
        }
    }

    TableBuilder spare_rows() {
        {
            const std::lock_guard lock(spare_mutex_);
            if (!spare_.empty()) {
                TableBuilder rows = std::move(spare_.back());
                spare_.pop_back();
                return rows;
            }
        }
        return TableBuilder(budget_);
    }

    const WorksheetContext& context_;
    TableBuilder& table_;
    MemoryBudget& budget_;
    SheetStream& stream_;
    ProgressPass pass_;
    // Set once, by the first slice or the first joined piece that holds a row;
    // read by every reader as it starts a slice.
    std::atomic<std::uint32_t> width_{0};
    std::atomic<bool> refused_{false};
    bool joined_any_ = false;
    std::uint32_t last_given_ = 0;   // of every row given so far, empty cells included
    std::uint32_t last_stored_ = 0;  // of every row handed on
    std::deque<TableBuilder> tail_;  // the latest pieces, as many as hold the last rows
    std::mutex spare_mutex_;
    std::vector<TableBuilder> spare_;  // emptied builders, their room kept
};

}  // namespace

StreamedSlices stream_worksheet_in_slices(const ZipArchive& archive, std::uint64_t entry,
                                          const WorksheetContext& context, TableBuilder& table, MemoryBudget& budget,
                                          const SliceOptions& options, SheetStream& stream) {
    StreamedReading reading(context, table, budget, stream);
    bool streamed = false;
    if (read_part_in_slices(archive, entry, "row", reading, options)) {
        try {
            streamed = reading.finish();
        } catch (...) {
            reading.abandon();
            throw;
        }
        if (!streamed) {
            reading.abandon();
        }
    }
    if (streamed) {
        return StreamedSlices::streamed;
    }
    return reading.refused() ? StreamedSlices::refused_by_stream : StreamedSlices::left_by_slices;
}

}  // namespace workbook::xlsx

// A worksheet as rows of cell texts, ready to be written as CSV.
//
// Compact by design: the texts of all cells live in large blocks with a few bytes
// of position per cell, so the table costs about what its CSV will, and its
// memory grows with the cells that are stored, never with the span they cover.
// Blocks are only ever added, so a growing table is never copied: its peak is
// what it holds, not twice that.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/memory_budget.hpp"
#include "workbook/text_block.hpp"

namespace workbook {

inline constexpr std::uint32_t max_rows = 1048576;   // rows 0 .. max_rows - 1
inline constexpr std::uint32_t max_columns = 16384;  // columns 0 .. max_columns - 1 (A .. XFD)

struct CellRef {
    std::uint32_t column;
    std::string_view text;  // never empty
    bool plain = false;     // known to hold no comma, double quote or line break (csv::is_plain)
};

class Table {
public:
    Table() = default;

    // The span from A1 to the last row and the last column that hold a non-empty text.
    std::uint32_t row_count() const noexcept { return row_count_; }
    std::uint32_t column_count() const noexcept { return column_count_; }
    bool empty() const noexcept { return row_count_ == 0; }

    // Visits every row 0 .. row_count() - 1 in order, with that row's non-empty
    // cells sorted by column (an empty span for a row without any).
    void for_each_row(const std::function<void(std::uint32_t row, std::span<const CellRef> cells)>& visit) const;
    // The non-empty cells of one row, sorted by column.
    std::vector<CellRef> cells_of_row(std::uint32_t row) const;

    // Bytes that the table holds.
    std::size_t memory_bytes() const noexcept;

private:
    friend class TableBuilder;

    struct RowEntry {
        std::uint32_t row;
        std::uint32_t cell_count;
        std::uint32_t block;   // the block that holds the row's cells, all of them
        std::uint32_t offset;  // where they start in it
    };

    void decode_row(const RowEntry& entry, std::vector<CellRef>& out) const;

    std::vector<TextBlock> blocks_;  // per cell: column and length as varints, then the text
    std::vector<RowEntry> rows_;     // only rows that hold a non-empty cell, ascending
    std::uint32_t row_count_ = 0;
    std::uint32_t column_count_ = 0;
};

// Readers fill a table through a builder, cell by cell, in any order.
class TableBuilder {
public:
    // What the builder holds is charged to `budget`, which must outlive it, until
    // the builder goes (the table that finish() made outlives the reading).
    explicit TableBuilder(MemoryBudget& budget);

    // Row and column are 0-based and must be below max_rows and max_columns.
    // Of two cells for the same place the later one wins, even when it is empty;
    // an empty text widens nothing. `plain` says that the reader knows the text to
    // be plain (see csv::is_plain), a number or a date, so that no one looks again.
    void add_cell(std::uint32_t row, std::uint32_t column, std::string_view text, bool plain = false);

    Table finish() &&;

    // For readers that build the rows of a sheet in consecutive pieces, each in
    // its own builder: settle() makes a finished piece compact, and append()
    // takes over the cells of the piece that follows, without copying them.
    // append() refuses (false, nothing changed) when `later` was given a cell in
    // a row at or before the last row given to this builder, since the order
    // of the cells for one place then decides which one wins.
    void settle();
    bool append(TableBuilder&& later);
    // settle() that leaves the last block its room, for a builder that will be reused.
    void settle_keeping_room();

    // Empties the builder for the next piece of the same reading, as clear()
    // does, but keeps its room for text in one block, still charged: a reading of
    // many pieces then does not ask the system for fresh memory for each.
    void clear_for_reuse();

    // Drops every cell added so far and what they were charged, as if the builder were new.
    void clear() noexcept;

    // For readings that hand settled pieces on as they go (sheet_stream.hpp).
    // The rows that hold a text, in order, each with its cells sorted by column.
    void for_each_stored_row(const std::function<void(std::uint32_t row, std::span<const CellRef> cells)>& visit) const;
    bool holds_rows() const noexcept { return !rows_.empty(); }
    std::uint32_t first_stored_row() const noexcept { return rows_.front().row; }  // needs holds_rows()
    std::uint32_t last_stored_row() const noexcept { return rows_.back().row; }    // needs holds_rows()
    // Bytes charged for what the builder holds: about what its records will take.
    std::size_t held_bytes() const noexcept { return charge_.bytes(); }
    // The columns up to the last one that holds a text.
    std::uint32_t column_span() const noexcept { return rows_.empty() ? 0 : max_column_ + 1; }
    // The rows of every cell given, empty ones included: append() refuses a piece
    // that starts at or before the last row given here. first_row_given() is
    // max_rows when nothing was given.
    std::uint32_t first_row_given() const noexcept { return first_row_given_; }
    std::uint32_t last_row_given() const noexcept { return last_row_given_; }

private:
    // A cell that came out of reading order: its place and where its text is in log_.
    struct LogEntry {
        std::uint64_t position;  // row << 32 | column
        std::size_t offset;
    };

    void charge(std::size_t bytes);
    void release(std::size_t bytes) noexcept;
    void reserve_text(std::string& arena, std::size_t extra);
    // Room for `extra` more bytes of the last row in the last block; a new row
    // starts with `new_row`. Otherwise a row that does not fit moves to the new block.
    void reserve_cell(std::vector<TextBlock>& blocks, std::vector<Table::RowEntry>& rows, bool new_row,
                      std::size_t extra);
    template <typename T>
    void reserve_one(std::vector<T>& items);
    template <typename T>
    void grow_to(std::vector<T>& items, std::size_t count);
    void merge_log();

    BudgetCharge charge_;  // what the builder holds, given back when it goes
    // Implementation state: see table.cpp.
    std::vector<TextBlock> blocks_;
    std::vector<Table::RowEntry> rows_;
    std::uint64_t last_position_ = 0;
    bool has_cells_ = false;
    bool ordered_ = true;
    std::uint32_t max_column_ = 0;
    // The rows of every cell given, empty ones included, for append().
    std::uint32_t first_row_given_ = max_rows;
    std::uint32_t last_row_given_ = 0;
    std::string log_;  // per cell: length as a varint, then the text (empty texts too)
    std::vector<LogEntry> log_index_;
};

}  // namespace workbook

/*
 * Holds a worksheet's non-empty cell texts in a compact form and builds that form while counting
 * its memory against a budget. TableBuilder writes each cell into append-only TextBlocks as a
 * column varint, a length word and the text, with one RowEntry per row pointing at the block and
 * offset where that row starts. Cells that arrive out of reading order go to a separate log
 * instead, and merge_log() rebuilds the blocks from both sources. finish() moves the blocks and
 * rows into a Table, which decodes a row into CellRefs only when it is asked for it. Growth is
 * charged before it is allocated.
 */
#include "workbook/table.hpp"

#include <algorithm>
#include <iterator>
#include <limits>
#include <utility>

#include "platform/platform.hpp"
#include "workbook/error.hpp"

namespace workbook {
namespace {

// Row in the high 32 bits and column in the low 32, so comparing two positions orders them by row
// and then by column; row 2, column 5 gives (2 << 32) | 5.
constexpr std::uint64_t position_of(std::uint32_t row, std::uint32_t column) {
    return (std::uint64_t{row} << 32U) | column;
}
constexpr std::uint32_t row_of(std::uint64_t position) {
    return static_cast<std::uint32_t>(position >> 32U);
}
constexpr std::uint32_t column_of(std::uint64_t position) {
    return static_cast<std::uint32_t>(position);
}

// Writes 7 bits per byte, low bits first, with the high bit set on every byte but the last; 300
// becomes 0xAC 0x02.
void append_varint(std::string& out, std::uint64_t value) {
    while (value >= 0x80U) {
        out.push_back(static_cast<char>((value & 0x7FU) | 0x80U));
        value >>= 7U;
    }
    out.push_back(static_cast<char>(value));
}

// Reads bytes until one has its high bit clear and leaves p just past that byte, so the caller can
// read the text that follows.
std::uint64_t read_varint(const char*& p) {
    std::uint64_t value = 0;
    unsigned shift = 0;
    for (;;) {
        const auto byte = static_cast<unsigned char>(*p++);
        value |= std::uint64_t{byte & 0x7FU} << shift;
        if ((byte & 0x80U) == 0) {
            return value;
        }
        shift += 7;
    }
}

// A 64-bit value needs at most ten 7-bit groups, so this much room per varint covers any value.
constexpr std::size_t max_varint_bytes = 10;
// Blocks start small and double the table up to this size each.
constexpr std::size_t first_block_size = 256;
// 4 MiB.
constexpr std::size_t max_block_size = std::size_t{4} << 20U;

// Counts the vector's slots as well as each block's full capacity, used or not, because that is
// what was charged.
std::size_t capacity_of(const std::vector<TextBlock>& blocks) {
    std::size_t total = blocks.capacity() * sizeof(TextBlock);
    for (const TextBlock& block : blocks) {
        total += block.capacity();
    }
    return total;
}

// Same encoding as append_varint, but written straight into room that was already reserved; it
// returns the byte after the last one written.
char* put_varint(char* out, std::uint64_t value) {
    while (value >= 0x80U) {
        *out++ = static_cast<char>((value & 0x7FU) | 0x80U);
        value >>= 7U;
    }
    *out++ = static_cast<char>(value);
    return out;
}

// The length of a text and whether it is plain, in one number.
constexpr std::uint64_t length_word(std::string_view text, bool plain) {
    // The low bit holds the plain flag and the rest holds the length; a plain "ab" gives (2 << 1)
    // | 1 = 5, which still fits in one varint byte for lengths up to 63.
    return (std::uint64_t{text.size()} << 1U) | (plain ? 1U : 0U);
}

// Appends one cell in the block's layout: column, length word, text. The room was reserved.
void append_cell(TextBlock& block, std::uint32_t column, std::string_view text, bool plain) {
    // The varints are written into the block's spare room and then recorded with added(), with no
    // check on the way. reserve_cell's 2 * max_varint_bytes + text.size() is what makes this fit.
    char* const start = block.end();
    char* end = put_varint(put_varint(start, column), length_word(text, plain));
    block.added(static_cast<std::size_t>(end - start));
    block.append(text);
}

// A row's cells as append_cell wrote them.
void decode_cells(const TextBlock& block, std::uint32_t offset, std::uint32_t count, std::vector<CellRef>& out) {
    // The views point into the block, so they stay valid only while the block lives unchanged.
    out.clear();
    const char* p = block.data() + offset;
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto column = static_cast<std::uint32_t>(read_varint(p));
        const std::uint64_t word = read_varint(p);
        const auto length = static_cast<std::size_t>(word >> 1U);
        out.push_back(CellRef{column, std::string_view(p, length), (word & 1U) != 0});
        p += length;
    }
}

}  // namespace

// ---- Table ------------------------------------------------------------------

void Table::decode_row(const RowEntry& entry, std::vector<CellRef>& out) const {
    // All of a row's cells are in the one block named by its entry, so a single decode_cells call
    // reads the whole row.
    decode_cells(blocks_[entry.block], entry.offset, entry.cell_count, out);
}

// rows_ is ascending and lists only rows with cells, so one iterator moves forward in step with
// the row counter. Each row missing from rows_ is visited with an empty span, and the same cells
// buffer is reused for every row.
void Table::for_each_row(const std::function<void(std::uint32_t, std::span<const CellRef>)>& visit) const {
    std::vector<CellRef> cells;
    auto next = rows_.begin();
    for (std::uint32_t row = 0; row < row_count_; ++row) {
        if (next != rows_.end() && next->row == row) {
            decode_row(*next, cells);
            ++next;
        } else {
            cells.clear();
        }
        visit(row, cells);
    }
}

// Binary search on the ascending rows_; a row that holds no cell comes back as an empty vector.
std::vector<CellRef> Table::cells_of_row(std::uint32_t row) const {
    std::vector<CellRef> cells;
    const auto it =
        std::lower_bound(rows_.begin(), rows_.end(), row, [](const RowEntry& e, std::uint32_t r) { return e.row < r; });
    if (it != rows_.end() && it->row == row) {
        decode_row(*it, cells);
    }
    return cells;
}

// Counts capacities rather than sizes, which matches what the builder charged.
std::size_t Table::memory_bytes() const noexcept {
    return sizeof(Table) + capacity_of(blocks_) + rows_.capacity() * sizeof(RowEntry);
}

// ---- TableBuilder -------------------------------------------------------------
//
// Cells that come in reading order (rows ascending, columns ascending within a
// row) go straight into the final arena. The first cell that does not (an earlier
// place, or the same place again) switches the builder to a log: every later
// cell, empty ones included, is kept with its place, and finish() merges the
// sorted log over the ordered part, the later cell winning.

TableBuilder::TableBuilder(MemoryBudget& budget) : charge_(budget) {}

void TableBuilder::charge(std::size_t bytes) {
    charge_.add(bytes);
}

void TableBuilder::release(std::size_t bytes) noexcept {
    charge_.give_back(bytes);
}

// Growth is charged before it is allocated, so the budget stops a table before the machine does.
void TableBuilder::reserve_text(std::string& arena, std::size_t extra) {
    // Grows by at least half of the current capacity so that repeated small appends stay
    // amortised. For size 100, capacity 100 and extra 10: needed is 110, grown is max(110, 150) =
    // 150, and 50 is charged.
    const std::size_t needed = arena.size() + extra;
    const std::size_t old_capacity = arena.capacity();
    if (needed <= old_capacity) {
        return;
    }
    const std::size_t grown = std::max(needed, old_capacity + old_capacity / 2);
    charge(grown - old_capacity);
    arena.reserve(grown);
    // The library may reserve more than it was asked for, and that extra is charged as well.
    if (arena.capacity() > grown) {
        charge(arena.capacity() - grown);
    }
}

void TableBuilder::reserve_cell(std::vector<TextBlock>& blocks, std::vector<Table::RowEntry>& rows, bool new_row,
                                std::size_t extra) {
    // The last block still has room, so nothing is allocated.
    if (!blocks.empty() && blocks.back().room() >= extra) {
        return;
    }
    // A row whose cells are only partly written is copied whole into the new block, because a
    // RowEntry names one block for all of its cells.
    std::string_view carried;
    if (!new_row) {
        carried = std::string_view(blocks.back()).substr(rows.back().offset);
    }
    std::size_t held = 0;
    for (const TextBlock& block : blocks) {
        held += block.capacity();
    }
    // Each new block is about as large as all earlier blocks together, within 256 bytes and 4 MiB,
    // so the table roughly doubles. After a 256-byte block the next is 256, then 512. It is never
    // smaller than the carried row plus the new cell.
    const std::size_t size = std::max(carried.size() + extra, std::clamp(held, first_block_size, max_block_size));
    // The slot for the new block is made first, so push_back below cannot reallocate the vector
    // without a charge.
    if (blocks.size() == blocks.capacity()) {
        reserve_one(blocks);
    }
    charge(size);
    TextBlock block(size);
    block.append(carried);
    if (!new_row) {
        // The row's entry now points at its copy at the start of the new block; the old bytes in
        // the previous block are not reused.
        rows.back().block = static_cast<std::uint32_t>(blocks.size());
        rows.back().offset = 0;
    }
    blocks.push_back(std::move(block));
}

template <typename T>
void TableBuilder::grow_to(std::vector<T>& items, std::size_t count) {
    const std::size_t old_capacity = items.capacity();
    if (count <= old_capacity) {
        return;
    }
    // Grows by at least half; only the net growth is charged, since the old storage is freed when
    // the swap's temporary goes.
    const std::size_t grown = std::max(count, old_capacity + old_capacity / 2);
    charge((grown - old_capacity) * sizeof(T));
    std::vector<T> larger;
    larger.reserve(grown);
    // The row lists of a large sheet grow to megabytes: resident in one call
    // before the copy writes them, rather than a page fault per 4 KiB.
    platform::populate_memory(larger.data(), larger.capacity() * sizeof(T));
    larger.insert(larger.end(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
    items.swap(larger);
}

template <typename T>
void TableBuilder::reserve_one(std::vector<T>& items) {
    if (items.size() < items.capacity()) {
        return;
    }
    // A list starts with 16 slots rather than 1.
    grow_to(items, std::max<std::size_t>(16, items.size() + 1));
}

void TableBuilder::add_cell(std::uint32_t row, std::uint32_t column, std::string_view text, bool plain) {
    // Checked before anything is recorded, so a bad position leaves the builder unchanged.
    if (row >= max_rows || column >= max_columns) {
        throw Error(ErrorKind::damaged, "单元格位置超出工作表的范围");
    }
    // The row range includes empty texts, because append() uses it to decide ordering.
    first_row_given_ = std::min(first_row_given_, row);
    last_row_given_ = std::max(last_row_given_, row);
    const std::uint64_t position = position_of(row, column);
    // Fast path: still ordered, and strictly after the last stored place. A duplicate or earlier
    // position falls through to the log.
    if (ordered_ && (!has_cells_ || position > last_position_)) {
        // An empty text here is skipped without updating last_position_, which is harmless because
        // no cell is stored at that place.
        if (text.empty()) {
            return;  // nothing stored here yet, and nothing to store
        }
        const bool new_row = rows_.empty() || rows_.back().row != row;
        // Done before the row entry is made, so that blocks_.back() is the block that will hold
        // the row.
        reserve_cell(blocks_, rows_, new_row, 2 * max_varint_bytes + text.size());
        if (new_row) {
            reserve_one(rows_);
            rows_.push_back(Table::RowEntry{row, 0, static_cast<std::uint32_t>(blocks_.size() - 1),
                                            static_cast<std::uint32_t>(blocks_.back().size())});
        }
        append_cell(blocks_.back(), column, text, plain);
        ++rows_.back().cell_count;
        max_column_ = std::max(max_column_, column);
        last_position_ = position;
        has_cells_ = true;
        return;
    }
    // Once the builder is out of order it stays in the log until merge_log(); later in-order cells
    // are logged too.
    ordered_ = false;
    reserve_one(log_index_);
    reserve_text(log_, max_varint_bytes + text.size());
    // The entry records the offset before the length word is written, so log_cell can read from
    // it. Empty texts are logged as well, so that they can erase an earlier cell at the same
    // place.
    log_index_.push_back(LogEntry{position, log_.size()});
    append_varint(log_, length_word(text, plain));
    log_.append(text);
}

Table TableBuilder::finish() && {
    // A builder that was never given a non-empty cell yields a table with zero rows and zero
    // columns.
    Table table;
    if (!ordered_) {
        merge_log();
    }
    table.blocks_ = std::move(blocks_);
    table.rows_ = std::move(rows_);
    if (!table.rows_.empty()) {
        // The counts are derived only from rows and columns that hold text.
        table.row_count_ = table.rows_.back().row + 1;
        table.column_count_ = max_column_ + 1;
    }
    return table;
}

void TableBuilder::clear() noexcept {
    // Assigning fresh containers frees their capacity, which clear() on each container would not
    // do.
    charge_.clear();
    blocks_ = std::vector<TextBlock>();
    rows_ = std::vector<Table::RowEntry>();
    log_ = std::string();
    log_index_ = std::vector<LogEntry>();
    last_position_ = 0;
    has_cells_ = false;
    ordered_ = true;
    max_column_ = 0;
    first_row_given_ = max_rows;
    last_row_given_ = 0;
}

void TableBuilder::for_each_stored_row(
    const std::function<void(std::uint32_t, std::span<const CellRef>)>& visit) const {
    std::vector<CellRef> cells;
    for (const Table::RowEntry& entry : rows_) {
        decode_cells(blocks_[entry.block], entry.offset, entry.cell_count, cells);
        visit(entry.row, cells);
    }
}

void TableBuilder::settle() {
    // Merging first means every cell is in blocks_ before the spare room is trimmed.
    settle_keeping_room();
    if (!blocks_.empty()) {
        TextBlock& last = blocks_.back();
        const std::size_t before = last.capacity();
        // Only the last block is shrunk. The std::min keeps the release at zero if shrink_to_fit
        // frees nothing.
        last.shrink_to_fit();
        release(before - std::min(before, last.capacity()));
    }
    const std::size_t rows_before = rows_.capacity();
    rows_.shrink_to_fit();
    release((rows_before - std::min(rows_before, rows_.capacity())) * sizeof(Table::RowEntry));
}

void TableBuilder::settle_keeping_room() {
    if (!ordered_) {
        merge_log();
    }
}

void TableBuilder::clear_for_reuse() {
    std::size_t room = 0;
    std::size_t largest = 0;
    // Sums the capacity of all blocks and finds the largest, whose storage can be kept.
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
        room += blocks_[i].capacity();
        if (blocks_[i].capacity() > blocks_[largest].capacity()) {
            largest = i;
        }
    }
    TextBlock kept;
    if (!blocks_.empty()) {
        kept = std::move(blocks_[largest]);
    }
    // Moved out before clear(), so that its capacity survives.
    std::vector<Table::RowEntry> rows = std::move(rows_);
    clear();
    // A piece that needed several blocks gets one as large as they were, once,
    // so that the next pieces fit in it.
    room = std::min(room, max_block_size);
    if (kept.capacity() < room) {
        // clear() gave the whole charge back, so whatever is kept is charged again here.
        charge(room);
        kept = TextBlock(room);
    } else {
        charge(kept.capacity());
    }
    kept.clear();
    charge(rows.capacity() * sizeof(Table::RowEntry));
    rows.clear();
    rows_ = std::move(rows);
    // A builder that held no block keeps none.
    if (kept.capacity() != 0) {
        blocks_.push_back(std::move(kept));
    }
}

bool TableBuilder::append(TableBuilder&& later) {
    // first_row_given_ is still max_rows only when no cell was ever given, not even an empty one.
    if (later.first_row_given_ == max_rows) {
        return true;  // given nothing
    }
    // This rule guarantees that every row of later comes strictly after every row here, so the
    // concatenation stays ordered.
    if (first_row_given_ != max_rows && later.first_row_given_ <= last_row_given_) {
        return false;
    }
    // After this, both builders are ordered and all of their cells are in blocks, so blocks and
    // rows can be joined as they are.
    later.settle();
    if (!ordered_) {
        merge_log();
    }
    // later's rows name its own blocks, which will now sit after this builder's blocks.
    const auto first_block = static_cast<std::uint32_t>(blocks_.size());
    // Both lists are grown, and charged, once before the loops, so the push_backs never
    // reallocate.
    grow_to(blocks_, blocks_.size() + later.blocks_.size());
    grow_to(rows_, rows_.size() + later.rows_.size());
    for (TextBlock& block : later.blocks_) {
        blocks_.push_back(std::move(block));
    }
    for (Table::RowEntry entry : later.rows_) {
        entry.block += first_block;
        rows_.push_back(entry);
    }
    if (later.has_cells_) {
        max_column_ = std::max(max_column_, later.max_column_);
        last_position_ = later.last_position_;
        has_cells_ = true;
    }
    first_row_given_ = std::min(first_row_given_, later.first_row_given_);
    // later's rows come after this builder's, so its last row given is now the last overall.
    last_row_given_ = later.last_row_given_;
    // What `later` was charged for its texts now belongs to this builder; its emptied lists go.
    const std::size_t later_lists =
        later.blocks_.capacity() * sizeof(TextBlock) + later.rows_.capacity() * sizeof(Table::RowEntry);
    charge_.absorb(std::move(later.charge_));
    // later.clear() frees the storage of the emptied lists, and release() then gives back that
    // part of the charge just taken over.
    later.clear();
    release(later_lists);
    return true;
}

void TableBuilder::merge_log() {
    // Same place: the later entry (higher log offset) sorts last and wins.
    std::sort(log_index_.begin(), log_index_.end(), [](const LogEntry& a, const LogEntry& b) {
        return a.position != b.position ? a.position < b.position : a.offset < b.offset;
    });

    std::vector<TextBlock> merged;
    std::vector<Table::RowEntry> merged_rows;
    std::uint32_t merged_max_column = 0;
    // Appends one cell to the new blocks the way add_cell's fast path does. An empty text is
    // dropped here, which is how an empty log entry erases a cell.
    auto put = [&](std::uint64_t position, const CellRef& cell) {
        const std::string_view text = cell.text;
        if (text.empty()) {
            return;
        }
        const std::uint32_t row = row_of(position);
        const bool new_row = merged_rows.empty() || merged_rows.back().row != row;
        reserve_cell(merged, merged_rows, new_row, 2 * max_varint_bytes + text.size());
        if (new_row) {
            reserve_one(merged_rows);
            merged_rows.push_back(Table::RowEntry{row, 0, static_cast<std::uint32_t>(merged.size() - 1),
                                                  static_cast<std::uint32_t>(merged.back().size())});
        }
        append_cell(merged.back(), column_of(position), text, cell.plain);
        ++merged_rows.back().cell_count;
        merged_max_column = std::max(merged_max_column, column_of(position));
    };
    // Decodes the length word at the entry's offset; the text follows it directly.
    auto log_cell = [&](const LogEntry& entry) {
        const char* p = log_.data() + entry.offset;
        const std::uint64_t word = read_varint(p);
        return CellRef{column_of(entry.position), std::string_view(p, static_cast<std::size_t>(word >> 1U)),
                       (word & 1U) != 0};
    };

    // The ordered part is moved into a temporary Table so that decode_row can read it.
    Table ordered;
    ordered.blocks_ = std::move(blocks_);
    ordered.rows_ = std::move(rows_);
    std::vector<CellRef> cells;
    auto row_it = ordered.rows_.begin();
    std::size_t cell_index = 0;
    if (row_it != ordered.rows_.end()) {
        ordered.decode_row(*row_it, cells);
    }
    // Moves to the next row once the current row's cells are used up. Every row holds at least one
    // cell, so the loop does not stop on an empty row.
    auto next_ordered = [&]() -> bool {
        while (row_it != ordered.rows_.end() && cell_index == cells.size()) {
            if (++row_it == ordered.rows_.end()) {
                return false;
            }
            ordered.decode_row(*row_it, cells);
            cell_index = 0;
        }
        return row_it != ordered.rows_.end();
    };

    auto log_it = log_index_.begin();
    while (true) {
        const bool have_ordered = next_ordered();
        const bool have_log = log_it != log_index_.end();
        if (!have_ordered && !have_log) {
            break;
        }
        // With no ordered cell left, the largest value makes the log entry win the comparison.
        const std::uint64_t ordered_position = have_ordered ? position_of(row_it->row, cells[cell_index].column)
                                                            : std::numeric_limits<std::uint64_t>::max();
        if (!have_log || ordered_position < log_it->position) {
            put(ordered_position, cells[cell_index]);
            ++cell_index;
            continue;
        }
        const std::uint64_t position = log_it->position;
        // Skips to the last entry for this place.
        while (std::next(log_it) != log_index_.end() && std::next(log_it)->position == position) {
            ++log_it;
        }
        put(position, log_cell(*log_it));
        ++log_it;
        // The ordered cell at that place is dropped. For example, with "a" stored at (0,1) and log
        // entries "b" then "" at (0,1), the "" wins, put() skips it, and the cell is gone.
        if (ordered_position == position) {
            ++cell_index;  // overwritten by the log
        }
    }

    // The merged blocks were charged as they were reserved; the old blocks and the log are given
    // back here. The old blocks are freed when ordered goes out of scope.
    release(capacity_of(ordered.blocks_) + ordered.rows_.capacity() * sizeof(Table::RowEntry));
    release(log_.capacity() + log_index_.capacity() * sizeof(LogEntry));
    log_ = std::string();
    log_index_ = std::vector<LogEntry>();

    blocks_ = std::move(merged);
    rows_ = std::move(merged_rows);
    max_column_ = merged_max_column;
    // The builder is back on the fast path for later in-order cells.
    ordered_ = true;
}

}  // namespace workbook

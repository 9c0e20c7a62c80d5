/*
 * Checks that TableBuilder turns add_cell calls, given in any order, into a Table whose span runs
 * from A1 to the furthest cell with text, where a later write to the same place wins and an empty
 * text erases what was there. The grid helper walks for_each_row, checks that rows come from 0
 * upward and cells in rising column order, and spreads them into a dense grid of strings for whole
 * comparison. Other tests follow the MemoryBudget: the builder charges what it stores, throws
 * too_large past the limit, and gives the charge back on settle, clear and destruction. The last
 * tests join separately built pieces with append and reuse one builder after clear_for_reuse.
 */
#include "workbook/table.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "workbook/error.hpp"
#include "workbook/memory_budget.hpp"

namespace {

using workbook::CellRef;
using workbook::MemoryBudget;
using workbook::Table;
using workbook::TableBuilder;

// The arguments of one add_cell call, so a case can list its calls in the order they are made.
struct Cell {
    std::uint32_t row;
    std::uint32_t column;
    std::string text;
};

// finish is called on an rvalue, so the builder is moved from and must not be used after it.
Table build(const std::vector<Cell>& cells, MemoryBudget& budget) {
    TableBuilder builder(budget);
    for (const auto& cell : cells) {
        builder.add_cell(cell.row, cell.column, cell.text);
    }
    return std::move(builder).finish();
}

Table build(const std::vector<Cell>& cells) {
    // A 1 GiB budget, far above anything these cases store, so too_large never interrupts them.
    MemoryBudget budget(std::size_t{1} << 30U);
    return build(cells, budget);
}

// The table as a dense grid, visited through for_each_row.
std::vector<std::vector<std::string>> grid(const Table& table) {
    std::vector<std::vector<std::string>> rows;
    // Counts the rows as they come, so a skipped or repeated row, even an empty one inside the
    // span, fails the check below.
    std::uint32_t expected_row = 0;
    table.for_each_row([&](std::uint32_t row, std::span<const CellRef> cells) {
        EXPECT_EQ(row, expected_row++);
        // Sized to the table's width, so columns the row has no cell for stay as empty strings.
        std::vector<std::string> fields(table.column_count());
        std::uint32_t previous = 0;
        bool first = true;
        for (const auto& cell : cells) {
            // Strictly rising columns also prove that no place appears twice within a row.
            EXPECT_TRUE(first || cell.column > previous) << "cells out of column order in row " << row;
            // Erased places and empty texts must never be handed out as cells.
            EXPECT_FALSE(cell.text.empty());
            EXPECT_LT(cell.column, table.column_count());
            // at() throws if a column is past the width, so a bad cell stops here instead of
            // writing out of range.
            fields.at(cell.column) = std::string(cell.text);
            previous = cell.column;
            first = false;
        }
        rows.push_back(std::move(fields));
    });
    // Every row of the span, empty or not, must have been visited exactly once.
    EXPECT_EQ(expected_row, table.row_count());
    return rows;
}

using Grid = std::vector<std::vector<std::string>>;

// A list of add_cell calls and the dense grid the finished table must give, row by row.
struct BuildCase {
    const char* name;
    std::vector<Cell> cells;
    Grid expected;
};

// Lets GoogleTest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const BuildCase& c, std::ostream* os) {
    *os << c.name;
}

class core_TableBuilder : public ::testing::TestWithParam<BuildCase> {};

TEST_P(core_TableBuilder, GivesTheSpanFromA1WithTheLaterCellWinning) {
    const Table table = build(GetParam().cells);
    const Grid expected = GetParam().expected;
    EXPECT_EQ(table.row_count(), expected.size());
    // The width is taken from the first expected row; an expected empty grid means zero columns.
    EXPECT_EQ(table.column_count(), expected.empty() ? 0 : expected.front().size());
    EXPECT_EQ(table.empty(), expected.empty());
    EXPECT_EQ(grid(table), expected);
}

// The name generator uses each case's name, so names must stay unique and made of letters, digits
// and underscores. Trace of later_empty_cell_erases_earlier_row: e at (4,2) and a at (0,0) are
// both erased, leaving only b at (1,1), so the span shrinks to two rows and two columns.
INSTANTIATE_TEST_SUITE_P(
    Cases, core_TableBuilder,
    ::testing::Values(BuildCase{"no_cells", {}, {}},
                      BuildCase{"only_empty_texts_widen_nothing", {{0, 0, ""}, {5, 7, ""}}, {}},
                      BuildCase{"in_reading_order", {{0, 0, "a"}, {0, 1, "b"}, {1, 0, "c"}}, {{"a", "b"}, {"c", ""}}},
                      BuildCase{"span_starts_at_a1", {{2, 1, "x"}}, {{"", ""}, {"", ""}, {"", "x"}}},
                      BuildCase{"empty_rows_and_columns_inside_are_kept",
                                {{0, 0, "a"}, {3, 3, "d"}},
                                {{"a", "", "", ""}, {"", "", "", ""}, {"", "", "", ""}, {"", "", "", "d"}}},
                      BuildCase{"trailing_empty_text_widens_nothing", {{0, 0, "a"}, {0, 9, ""}, {9, 0, ""}}, {{"a"}}},
                      BuildCase{"out_of_order_rows_and_columns",
                                {{1, 1, "d"}, {0, 1, "b"}, {1, 0, "c"}, {0, 0, "a"}},
                                {{"a", "b"}, {"c", "d"}}},
                      BuildCase{"same_place_later_wins", {{0, 0, "old"}, {0, 0, "new"}}, {{"new"}}},
                      BuildCase{"later_empty_cell_erases", {{0, 0, "a"}, {0, 1, "b"}, {0, 1, ""}}, {{"a"}}},
                      BuildCase{"later_empty_cell_erases_earlier_row",
                                {{0, 0, "a"}, {4, 2, "e"}, {4, 2, ""}, {0, 0, ""}, {1, 1, "b"}},
                                {{"", ""}, {"", "b"}}},
                      BuildCase{"erased_then_written_again", {{0, 0, "a"}, {0, 0, ""}, {0, 0, "c"}}, {{"c"}}},
                      BuildCase{"log_overwrites_ordered_and_log",
                                {{0, 0, "a"}, {0, 2, "c"}, {0, 1, "b1"}, {0, 1, "b2"}, {0, 2, "c2"}, {2, 0, "z"}},
                                {{"a", "b2", "c2"}, {"", "", ""}, {"z", "", ""}}},
                      BuildCase{"long_texts_keep_their_bytes",
                                {{0, 1, std::string(300, 'x')}, {0, 0, std::string("a\0b", 3)}},
                                {{std::string("a\0b", 3), std::string(300, 'x')}}},
                      BuildCase{"cjk_and_line_breaks", {{0, 0, "中文\r\n第二行"}}, {{"中文\r\n第二行"}}}),
    [](const ::testing::TestParamInfo<BuildCase>& info) { return std::string(info.param.name); });

TEST(core_Table, CellsOfRowFindsAnyRowAndEmptyRowsGiveNothing) {
    // Row 2 gets column 3 before column 1, so the sorted order below comes from the table and not
    // from the calls.
    const Table table = build({{0, 0, "a"}, {2, 3, "d"}, {2, 1, "b"}});
    EXPECT_TRUE(table.cells_of_row(1).empty());
    // A row past the span gives an empty span rather than an error.
    EXPECT_TRUE(table.cells_of_row(99).empty());
    const auto cells = table.cells_of_row(2);
    ASSERT_EQ(cells.size(), 2U);
    EXPECT_EQ(cells[0].column, 1U);
    EXPECT_EQ(cells[0].text, "b");
    EXPECT_EQ(cells[1].column, 3U);
    EXPECT_EQ(cells[1].text, "d");
}

TEST(core_Table, FarCornerCellsCostBytesNotTheSpan) {
    // A 1 MiB budget is far too small for a grid of the full sheet, so staying within it shows
    // that storage follows the cells and not the span.
    MemoryBudget budget(std::size_t{1} << 20U);
    const Table table =
        build({{0, 0, "A1"}, {workbook::max_rows - 1, workbook::max_columns - 1, "XFD1048576"}}, budget);
    // Reaching the last row and last column makes the span the largest a sheet allows.
    EXPECT_EQ(table.row_count(), workbook::max_rows);
    EXPECT_EQ(table.column_count(), workbook::max_columns);
    // Two short texts and their bookkeeping fit under 2 KiB; anything sized by rows or columns
    // would not.
    EXPECT_LT(table.memory_bytes(), 2048U);
    EXPECT_LT(budget.used(), 2048U);
    EXPECT_EQ(table.cells_of_row(workbook::max_rows - 1).at(0).text, "XFD1048576");

    // The same, with the far cell first: the out-of-order road must stay small too.
    MemoryBudget budget2(std::size_t{1} << 20U);
    // Row max_rows minus one first, then row 0, so the second call goes to an earlier row.
    const Table reversed =
        build({{workbook::max_rows - 1, workbook::max_columns - 1, "XFD1048576"}, {0, 0, "A1"}}, budget2);
    EXPECT_EQ(reversed.row_count(), workbook::max_rows);
    EXPECT_LT(reversed.memory_bytes(), 2048U);
}

TEST(core_Table, PlaceOutsideTheSheetIsDamage) {
    MemoryBudget budget(std::size_t{1} << 20U);
    TableBuilder builder(budget);
    try {
        // max_rows is one past the last valid row index, so this is the first place outside the
        // sheet.
        builder.add_cell(workbook::max_rows, 0, "x");
        FAIL() << "no error";
    } catch (const workbook::Error& e) {
        // An out-of-sheet place counts as damage in the file, not as a size problem.
        EXPECT_EQ(e.kind(), workbook::ErrorKind::damaged);
    }
    // The same holds for a column one past the last one.
    EXPECT_THROW(builder.add_cell(0, workbook::max_columns, "x"), workbook::Error);
}

// Charged while it is built; the builder gives the charge back when it goes,
// since the table outlives the reading and its budget.
TEST(core_Table, MemoryGrowsWithTheStoredTextAndIsCharged) {
    MemoryBudget budget(std::size_t{1} << 30U);
    // 1000 rows of 100 bytes each makes 100,000 bytes of text at least.
    const std::string text(100, 'x');
    // Held in an optional so the builder can be destroyed in the middle of the test and the budget
    // checked afterwards.
    std::optional<TableBuilder> builder(std::in_place, budget);
    for (std::uint32_t row = 0; row < 1000; ++row) {
        builder->add_cell(row, 0, text);
    }
    EXPECT_GE(budget.used(), 100'000U);
    const Table table = std::move(*builder).finish();
    EXPECT_GE(table.memory_bytes(), 100'000U);
    EXPECT_LT(table.memory_bytes(), 400'000U);  // text, a few bytes per cell, growth slack
    // memory_bytes counts the Table object itself, which is not charged; the rest is still charged
    // while the builder lives.
    EXPECT_EQ(budget.used(), table.memory_bytes() - sizeof(Table));
    // Destroying the builder returns its whole charge although the table it built is still alive.
    builder.reset();
    EXPECT_EQ(budget.used(), 0U);
}

TEST(core_Table, PassingTheBudgetIsTooLargeWhileBuilding) {
    // Rows are added from 0 upward in one round and from 999 downward in the other, so both ways
    // of storing are held to the limit.
    for (const bool in_order : {true, false}) {
        // 64 KiB holds about 64 texts of 1000 bytes, so the bounds below allow bookkeeping
        // overhead but not an early or a late stop.
        MemoryBudget budget(64 * 1024);
        TableBuilder builder(budget);
        const std::string text(1000, 'x');
        std::uint32_t added = 0;
        try {
            for (; added < 1000; ++added) {
                builder.add_cell(in_order ? added : 999 - added, 0, text);
            }
            FAIL() << "no error";
        } catch (const workbook::Error& e) {
            EXPECT_EQ(e.kind(), workbook::ErrorKind::too_large);
        }
        EXPECT_GT(added, 10U) << "stopped long before the budget was used";
        EXPECT_LT(added, 70U);
        // A failed add must not leave more charged than the limit.
        EXPECT_LE(budget.used(), budget.limit());
    }
}

// Pieces built apart and appended in order give the table that one builder gives.
TEST(core_TableBuilder, AppendedPiecesMakeTheSameTable) {
    std::vector<Cell> cells;
    for (std::uint32_t row = 0; row < 300; ++row) {
        // Row r gets 1 + r % 5 cells, so rows have from one to five cells.
        for (std::uint32_t column = 0; column < 1 + row % 5; ++column) {
            cells.push_back({row, column, "r" + std::to_string(row) + "c" + std::to_string(column)});
        }
    }
    // Out of order inside its piece: the piece settles it.
    cells.insert(cells.begin() + 500, Cell{150, 9, "wide"});
    ASSERT_GT(cells[499].row, 150U);
    const auto whole = grid(build(cells));

    MemoryBudget budget(std::size_t{1} << 30U);
    TableBuilder joined(budget);
    std::size_t next = 0;
    // Pieces cover rows [0,1), [1,100), [100,101), [101,299) and [299,300), including pieces of a
    // single row.
    for (const std::uint32_t end_row : {1U, 100U, 101U, 299U, 300U}) {
        TableBuilder piece(budget);
        // Takes the cells in their given order up to the piece's end row, so each piece gets a
        // consecutive run of the list.
        for (; next < cells.size() && cells[next].row < end_row; ++next) {
            piece.add_cell(cells[next].row, cells[next].column, cells[next].text);
        }
        // Each piece is settled before it is joined, as every append here does.
        piece.settle();
        ASSERT_TRUE(joined.append(std::move(piece))) << "piece ending at row " << end_row;
        // A builder with nothing in it is accepted between any two pieces.
        ASSERT_TRUE(joined.append(TableBuilder(budget))) << "an empty piece joins anywhere";
    }
    // Every cell, including the inserted one, went into some piece.
    ASSERT_EQ(next, cells.size());
    EXPECT_EQ(grid(std::move(joined).finish()), whole);
}

// A piece that reaches back to an earlier row, even with an empty cell that
// would clear one, is refused and leaves the builder as it was.
TEST(core_TableBuilder, AppendRefusesPiecesThatReachBack) {
    // Each text is copied out of the list, and the empty one covers an erase reaching back.
    for (const std::string text : {"x", ""}) {
        MemoryBudget budget(std::size_t{1} << 30U);
        TableBuilder first(budget);
        first.add_cell(0, 0, "a");
        first.add_cell(2, 1, "b");
        TableBuilder later(budget);
        later.add_cell(3, 0, "c");
        // Row 2 is not after the first builder's last row 2, so this piece reaches back.
        later.add_cell(2, 1, text);
        EXPECT_FALSE(first.append(std::move(later))) << "[" << text << "]";
        // The refused piece leaves only the first builder's two cells: a at (0,0) and b at (2,1).
        EXPECT_EQ(grid(std::move(first).finish()),
                  (std::vector<std::vector<std::string>>{{"a", ""}, {"", ""}, {"", "b"}}));
    }
}

TEST(core_TableBuilder, SettleAndClearGiveBackWhatWasCharged) {
    MemoryBudget budget(std::size_t{1} << 30U);
    {
        TableBuilder builder(budget);
        for (std::uint32_t row = 0; row < 5000; ++row) {
            builder.add_cell(row, 0, "text of row " + std::to_string(row));
        }
        // Taken after 5000 in-order adds, so settle has something to give back.
        const std::size_t before = budget.used();
        builder.settle();
        EXPECT_LT(budget.used(), before);
        const Table table = std::move(builder).finish();
        // After finish the budget holds the table's storage, apart from the Table object, until
        // the builder goes.
        EXPECT_EQ(budget.used(), table.memory_bytes() - sizeof(Table));
    }
    TableBuilder builder(budget);
    // The first builder and its table are gone by now, so this reading holds no earlier charge.
    const std::size_t before = budget.used();
    builder.add_cell(7, 7, std::string(100000, 'z'));
    EXPECT_GT(budget.used(), before);
    // Clearing returns exactly what the 100,000-byte cell was charged.
    builder.clear();
    EXPECT_EQ(budget.used(), before);
}

// Renders each stored row as "row:column=text;..." so two builders' contents compare as plain
// strings; row 30000 with a and b gives "30000:0=a;1=b;".
std::vector<std::string> stored_rows(const TableBuilder& builder) {
    std::vector<std::string> rows;
    builder.for_each_stored_row([&](std::uint32_t row, std::span<const CellRef> cells) {
        std::string text = std::to_string(row) + ":";
        for (const CellRef& cell : cells) {
            text += std::to_string(cell.column) + "=" + std::string(cell.text) + ";";
        }
        rows.push_back(text);
    });
    return rows;
}

// A builder emptied for reuse keeps one block as large as its text needed, still
// charged, holds nothing of what it held, and builds the next piece as a new one would.
TEST(core_TableBuilder, ClearedForReuseKeepsItsRoomAndNothingElse) {
    MemoryBudget budget(std::size_t{1} << 30U);
    {
        TableBuilder reused(budget);
        // Each text is at least 12 bytes long, so 20,000 of them need more than 240,000 bytes.
        for (std::uint32_t row = 0; row < 20000; ++row) {
            reused.add_cell(row, row % 3, "first piece " + std::to_string(row));
        }
        reused.settle_keeping_room();
        reused.clear_for_reuse();
        // What stays charged after reuse is the kept block, measured here for the checks that
        // follow.
        const std::size_t kept = budget.used();
        EXPECT_GT(kept, std::size_t{20000} * 12) << "one block for what the piece held";
        EXPECT_FALSE(reused.holds_rows());
        EXPECT_EQ(reused.column_span(), 0U);
        // first_row_given goes back to max_rows, a value no real row can have.
        EXPECT_EQ(reused.first_row_given(), workbook::max_rows);

        reused.add_cell(29999, 2, "fits");
        // A small cell goes into the kept block without a new charge.
        EXPECT_EQ(budget.used(), kept) << "no new block for a piece that fits";

        TableBuilder fresh(budget);
        fresh.add_cell(29999, 2, "fits");
        // Both builders then get the same further calls, so any state left over in the reused one
        // would show as a difference.
        for (TableBuilder* builder : {&reused, &fresh}) {
            builder->add_cell(30000, 1, "b");
            builder->add_cell(30000, 0, "a");  // out of order: through the log
            builder->add_cell(30002, 4, std::string(1000, 'x'));
            builder->settle_keeping_room();
        }
        EXPECT_EQ(stored_rows(reused), stored_rows(fresh));
        // Rows 29999, 30000 and 30002 are stored; the skipped row 30001 has no entry.
        EXPECT_EQ(stored_rows(reused).size(), 3U);
        // Column 4 of row 30002 makes the width five.
        EXPECT_EQ(reused.column_span(), 5U);
        const std::size_t with_both = budget.used();
        reused.clear_for_reuse();
        // Clearing for reuse again may keep the block but never charges more.
        EXPECT_LE(budget.used(), with_both);
    }
    EXPECT_EQ(budget.used(), 0U) << "everything given back when the builders go";
}

}  // namespace

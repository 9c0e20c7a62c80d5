// The compound file around the workbook stream: sector sizes, the mini stream,
// the DIFAT and how streams are found.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "xls/biff_writer.hpp"
#include "xls/read_helpers.hpp"

namespace xls_test {
namespace {

// Rows of "r.5" in column A and a label in column B: big enough for regular
// sectors or small enough for the mini stream, by `rows`.
Bytes numbered_stream(unsigned rows) {
    Bytes cells;
    for (unsigned row = 0; row < rows; ++row) {
        cells += number(row, 0, 0, row + 0.5) + label8(row, 1, u"行");
    }
    return workbook_stream(8, xf(0), {{u"Sheet1", 0, 0x0010, cells}});
}

Grid numbered_grid(unsigned rows) {
    Grid grid;
    for (unsigned row = 0; row < rows; ++row) {
        grid.push_back({std::to_string(row) + ".5", "行"});
    }
    return grid;
}

struct Layout {
    std::uint32_t sector_size;
    unsigned rows;
    std::size_t padded_size = 0;  // zeros after the last EOF, as some writers add
};

TEST(xls_compound_file, ReadsSmallAndLargeStreamsInBothSectorSizes) {
    const std::vector<Layout> layouts{{512, 3},       {512, 400},     {4096, 3},       {4096, 400},
                                      {512, 3, 4095}, {512, 3, 4096}, {4096, 3, 4095}, {4096, 3, 4096}};
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(std::to_string(layout.sector_size) + " bytes, " + std::to_string(layout.rows) + " rows, " +
                     std::to_string(layout.padded_size));
        Bytes stream = numbered_stream(layout.rows);
        stream.resize(std::max(stream.size(), layout.padded_size));
        // A small stream beside the workbook puts something in the mini stream either way.
        const CompoundFile file = build_compound_file(
            {{u"\x05SummaryInformation", Bytes(200, std::byte{7})}, {u"Workbook", stream}}, layout.sector_size);
        EXPECT_EQ(read_grid(file.bytes), numbered_grid(layout.rows));
    }
}

// The file ends where the workbook's bytes end, short of a whole sector: nothing is missing.
TEST(xls_compound_file, ReadsAFileWhoseLastSectorIsCutAtTheEndOfTheWorkbook) {
    for (const std::uint32_t sector_size : {512U, 4096U}) {
        for (const unsigned rows : {3U, 400U}) {
            SCOPED_TRACE(std::to_string(sector_size) + " bytes, " + std::to_string(rows) + " rows");
            const Bytes stream = numbered_stream(rows);
            ASSERT_NE(stream.size() % 64, 0U);
            const Bytes cut = workbook_last_and_cut(stream, sector_size);
            try {
                EXPECT_EQ(read_grid(cut), numbered_grid(rows));
            } catch (const workbook::Error& error) {
                ADD_FAILURE() << error.message();
            }
            // One byte fewer, and the workbook's last byte is missing.
            const auto error = read_error(Bytes(cut.begin(), cut.end() - 1));
            ASSERT_TRUE(error);
            EXPECT_EQ(error->kind(), workbook::ErrorKind::damaged);
        }
    }
}

TEST(xls_compound_file, FindsTheWorkbookStreamWhateverItsLetterCase) {
    for (const std::u16string name : {u"WORKBOOK", u"workbook", u"WorkBook"}) {
        EXPECT_EQ(read_grid(build_compound_file({{name, numbered_stream(1)}}).bytes), numbered_grid(1));
    }
    const Bytes book = workbook_stream(5, xf(0), {{u"Sheet1", 0, 0x0010, label5(0, 0, "biff5")}});
    EXPECT_EQ(read_grid(build_compound_file({{u"BOOK", book}}).bytes), (Grid{{"biff5"}}));
}

TEST(xls_compound_file, PrefersWorkbookOverBook) {
    const Bytes book = workbook_stream(5, xf(0), {{u"Sheet1", 0, 0x0010, label5(0, 0, "biff5")}});
    const Bytes file = build_compound_file({{u"Book", book}, {u"Workbook", numbered_stream(2)}}).bytes;
    EXPECT_EQ(read_grid(file), numbered_grid(2));
}

TEST(xls_compound_file, FollowsTheDifatChainForALargeFat) {
    // More than 109 FAT sectors (7 MB in 512-byte sectors) need DIFAT sectors.
    constexpr unsigned rows = 65535;
    constexpr unsigned columns = 10;
    Bytes cells;
    cells.reserve(std::size_t{rows} * columns * 18);
    for (unsigned row = 0; row < rows; ++row) {
        for (unsigned column = 0; column < columns; ++column) {
            const Bytes cell = number(row, column, 0, row * 10.0 + column);
            cells.insert(cells.end(), cell.begin(), cell.end());
        }
    }
    const CompoundFile file = build_compound_file({{u"Workbook", workbook_stream(8, xf(0), {{u"S", 0, 0x10, cells}})}});
    ASSERT_GT(file.fat_sectors.size(), 109U);

    workbook::MemoryBudget budget(std::size_t{1} << 30U);
    const workbook::Table table =
        workbook::read_with(workbook::xls::reader, workbook::Source::memory(file.bytes), {budget});
    EXPECT_EQ(table.row_count(), rows);
    EXPECT_EQ(table.column_count(), columns);
    std::size_t checked = 0;
    table.for_each_row([&](std::uint32_t row, std::span<const workbook::CellRef> row_cells) {
        ASSERT_EQ(row_cells.size(), columns);
        for (const workbook::CellRef& cell : row_cells) {
            ASSERT_EQ(cell.text, std::to_string(row * 10 + cell.column)) << "row " << row;
            ++checked;
        }
    });
    EXPECT_EQ(checked, std::size_t{rows} * columns);
}

TEST(xls_compound_file, CompoundFileWithoutWorkbookStreamIsNoWorkbook) {
    const Bytes file = build_compound_file({{u"WordDocument", Bytes(5000, std::byte{1})}}).bytes;
    const auto error = read_error(file);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), workbook::ErrorKind::not_workbook);
}

}  // namespace
}  // namespace xls_test

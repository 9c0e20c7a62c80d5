// Excel 2.x to 4.0 files: BIFF2-4 worksheet files, BIFF4 workbooks, and bare
// BIFF5/BIFF8 streams, each read into the texts the .xls reader writes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "workbook/read_progress.hpp"
#include "xls/old_biff_writer.hpp"
#include "xls/read_helpers.hpp"

namespace {

using namespace xls_test;
using workbook::ErrorKind;

// The name goes to SCOPED_TRACE, so a failing comparison reports which file it came from.
struct GridCase {
    const char* name;
    Bytes file;
    Grid expected;
};

// EXPECT rather than ASSERT lets every case run; a workbook::Error thrown by read_grid is not
// caught here and ends the remaining cases.
void expect_grids(const std::vector<GridCase>& cases) {
    for (const GridCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read_grid(c.file), c.expected);
    }
}

// The built-in formats by index: m/d/yy is 12 in BIFF2 and BIFF3, 14 in BIFF4
// (which put two fraction formats at 12 and 13); h:mm is 18 and 20.
constexpr double serial = 45296.5;  // 2024-01-05 12:00

// Each cell type once, in rows of three. Row 2 shows a STRING record giving its text to the text
// FORMULA just before it. Row 3 shows that an empty-text result and a BLANK give "". In row 4, 0
// and 0.75 under time formats read as 00:00:00 and 18:00:00, since 0.75 days is 18 hours.
TEST(old_biff, Biff2CellRecords) {
    const Bytes cells = integer2(0, 0, 0, 42) + number2(0, 1, 0, 0.1) + label2(0, 2, "text") +
                        boolerr2(1, 0, 1, false) + boolerr2(1, 1, 0x07, true) + formula2_number(1, 2, 0, 2.5) +
                        formula2_special(2, 0, 0) + string2("from STRING") + formula2_special(2, 1, 1, 0) +
                        formula2_special(2, 2, 2, 0x2A) + formula2_special(3, 0, 3) + blank2(3, 1) +
                        number2(3, 2, 12, serial) + integer2(4, 0, 18, 0) + number2(4, 1, 20, serial) +
                        formula2_number(4, 2, 19, 0.75);
    // The 1904 case checks that serial 0 becomes 1904-01-01, and that an empty LABEL reads as ""
    // while still leaving the row two columns wide because of the "x" beside it.
    expect_grids({
        {"every cell record",
         worksheet_file(2, cells),
         {{"42", "0.1", "text"},
          {"TRUE", "#DIV/0!", "2.5"},
          {"from STRING", "FALSE", "#N/A"},
          {"", "", "2024-01-05"},
          {"00:00:00", "2024-01-05 12:00:00", "18:00:00"}}},
        // The cell's own attribute byte names the format; BIFF2's XF records do not.
        {"XF records do not set the format",
         worksheet_file(2, xf_old(2, 12) + number2(0, 0, 0, serial)),
         {{"45296.5"}}},
        // FORMAT records are numbered in order and replace the built-in ones.
        {"FORMAT records by order",
         worksheet_file(2, format_old(2, "General") + format_old(2, "yyyy-mm-dd") + number2(0, 0, 1, serial) +
                               number2(0, 1, 12, serial)),
         {{"2024-01-05", "2024-01-05"}}},
        {"1904 dates",
         worksheet_file(2, datemode(true) + number2(0, 0, 12, 0) + label2(1, 0, "") + label2(1, 1, "x")),
         {{"1904-01-01", ""}, {"", "x"}}},
    });
}

// BIFF3 and BIFF4 lay out their cells alike, but they differ in the FORMULA number and in the
// built-in index of the date format, and both are picked per version.
TEST(old_biff, Biff3AndBiff4CellRecords) {
    for (const int biff : {3, 4}) {
        SCOPED_TRACE(biff);
        const std::uint16_t formula_type = biff == 3 ? 0x0206 : 0x0406;
        const unsigned date_format = biff == 3 ? 12 : 14;
        // XF 0 is a style XF (its cells count as General), 1 General, 2 a date, 3 a time.
        const Bytes styles = xf_old(biff, date_format, true) + xf_old(biff, 0) + xf_old(biff, date_format) +
                             xf_old(biff, biff == 3 ? 18 : 20);
        // The RK at (3,2) holds the integer 1 under the date XF and reads as 1900-01-01. The
        // NUMBER at (3,0) uses style XF 0 and stays 45296.5 even though that XF carries a date
        // format.
        const Bytes cells = number(0, 0, 1, 0.1) + rk(0, 1, 1, rk_integer(-7)) + label5(0, 2, "text") +
                            boolerr(1, 0, 1, false) + boolerr(1, 1, 0x0F, true) +
                            renumbered(formula_number(1, 2, 2, serial), formula_type) +
                            renumbered(formula_special(2, 0, 0), formula_type) + string3("cached") +
                            renumbered(formula_special(2, 1, 1, 1), formula_type) +
                            renumbered(formula_special(2, 2, 2, 0x17), formula_type) + number(3, 0, 0, serial) +
                            number(3, 1, 3, 0.5) + rk(3, 2, 2, rk_integer(1));
        EXPECT_EQ(read_grid(worksheet_file(biff, styles + cells)), (Grid{{"0.1", "-7", "text"},
                                                                         {"TRUE", "#VALUE!", "2024-01-05"},
                                                                         {"cached", "TRUE", "#REF!"},
                                                                         {"45296.5", "12:00:00", "1900-01-01"}}));
    }
}

// Format indexes mean different things per version: the same index 12 is a date in BIFF3 but not
// in BIFF4.
TEST(old_biff, FormatRecordsOfEachVersion) {
    expect_grids({
        // BIFF4's built-in fractions: 12 is "# ?/?", no date.
        {"BIFF4 index 12", worksheet_file(4, xf_old(4, 12) + number(0, 0, 0, 1.5)), {{"1.5"}}},
        {"BIFF3 index 12", worksheet_file(3, xf_old(3, 12) + number(0, 0, 0, 1.5)), {{"1900-01-01"}}},
        // FORMAT records in order; BIFF4's number field is not what XFs count by.
        {"BIFF3 FORMAT",
         worksheet_file(3, format_old(3, "General") + format_old(3, "hh:mm") + xf_old(3, 1) + number(0, 0, 0, 0.25)),
         {{"06:00:00"}}},
        {"BIFF4 FORMAT",
         worksheet_file(
             4, format_old(4, "General", 0) + format_old(4, "yyyy-mm-dd", 0) + xf_old(4, 1) + number(0, 0, 0, serial)),
         {{"2024-01-05"}}},
        {"BIFF4 elapsed",
         worksheet_file(4, format_old(4, "[h]:mm:ss") + xf_old(4, 0) + number(0, 0, 0, 1.5)),
         {{"36:00:00"}}},
        // A code cut short keeps what is there; an XF too short for its format has General.
        {"FORMAT cut short",
         worksheet_file(4,
                        record(0x041E, Payload().u16(0).u8(20).raw("yyyy")) + xf_old(4, 0) + number(0, 0, 0, serial)),
         {{"2024-01-05"}}},
        {"XF cut short", worksheet_file(4, record(0x0443, Payload().u8(0)) + number(0, 0, 0, serial)), {{"45296.5"}}},
        {"XF index past the XFs", worksheet_file(4, xf_old(4, 14) + number(0, 0, 9, serial)), {{"45296.5"}}},
        {"1904 dates", worksheet_file(3, datemode(true) + xf_old(3, 12) + number(0, 0, 0, 1)), {{"1904-01-02"}}},
    });
}

// Without a CODEPAGE record, text is decoded with 1252. An unknown code page is refused as
// unsupported, and the number appears in the cause so it can be told apart.
TEST(old_biff, CodePages) {
    expect_grids({
        {"no CODEPAGE: 1252", worksheet_file(4, label5(0, 0, "caf\xe9")), {{"café"}}},
        {"1251", worksheet_file(4, codepage(1251) + label5(0, 0, "\xcf\xf0\xe8\xe2\xe5\xf2")), {{"Привет"}}},
        {"Mac Roman (32768)", worksheet_file(2, codepage(0x8000) + label2(0, 0, "\x8e")), {{"é"}}},
        {"GBK", worksheet_file(3, codepage(936) + label5(0, 0, "\xd6\xd0\xce\xc4")), {{"中文"}}},
        {"BIFF2 STRING", worksheet_file(2, codepage(1251) + formula2_special(0, 0, 0) + string2("\xc4\xe0")), {{"Да"}}},
    });
    // read_error returns an empty optional when the file reads, so ASSERT_TRUE must come before
    // the dereferences below.
    const auto error = read_error(worksheet_file(4, codepage(12345) + label5(0, 0, "x")));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), ErrorKind::unsupported);
    EXPECT_NE(error->cause().find("12345"), std::string::npos) << error->cause();
}

// Four substreams in code page 1251, the second a chart. Each worksheet brings its own XFs: the
// third uses XF 0 with a date format, while the last has no XF.
Bytes three_sheets(NameLayout layout) {
    return biff4_workbook(codepage(1251),
                          {{"First", 0x0010, xf_old(4, 0) + label5(0, 0, "one")},
                           {"Chart", 0x0020, {}},
                           {"\xd0\xe0\xf1\xf7\xe5\xf2", 0x0010, xf_old(4, 14) + number(0, 0, 0, serial)},
                           {"Third", 0x0010, label5(1, 1, "three")}},
                          layout);
}

// A 1 GiB budget keeps the memory limit out of these checks.
std::vector<std::string> names_of(const Bytes& file) {
    workbook::MemoryBudget budget(std::size_t{1} << 30U);
    return workbook::xls::reader.sheet_names(workbook::Source::memory(file), budget);
}

// Like read_grid but with a sheet choice. The grid is sized from row_count and column_count, and
// at() throws if a cell falls outside them.
Grid read_sheet(const Bytes& file, workbook::SheetChoice choice) {
    workbook::MemoryBudget budget(std::size_t{1} << 30U);
    const workbook::Table table =
        workbook::read_with(workbook::xls::reader, workbook::Source::memory(file), {budget, std::move(choice)});
    Grid grid(table.row_count(), std::vector<std::string>(table.column_count()));
    table.for_each_row([&](std::uint32_t row, std::span<const workbook::CellRef> cells) {
        for (const workbook::CellRef& cell : cells) {
            grid.at(row).at(cell.column) = std::string(cell.text);
        }
    });
    return grid;
}

// The cases show that the choice's number counts only worksheets, from 1, since 2 reaches the
// second worksheet past the chart. They also show that a name, when given, decides over the
// number.
TEST(old_biff, Biff4WorkbookOfSeveralSheets) {
    for (const NameLayout layout : {NameLayout::before_each_sheet, NameLayout::in_globals}) {
        SCOPED_TRACE(static_cast<int>(layout));
        const Bytes file = three_sheets(layout);
        // The chart is no worksheet; names are in the workbook's code page.
        EXPECT_EQ(names_of(file), (std::vector<std::string>{"First", "Расчет", "Third"}));
        EXPECT_EQ(read_grid(file), (Grid{{"one"}}));
        // Each sheet has its own XF records.
        EXPECT_EQ(read_sheet(file, {2, std::nullopt}), (Grid{{"2024-01-05"}}));
        EXPECT_EQ(read_sheet(file, {1, std::string("Third")}), (Grid{{"", ""}, {"", "three"}}));
        try {
            read_sheet(file, {1, std::string("Chart")});
            ADD_FAILURE() << "a chart was read";
        } catch (const workbook::Error& error) {
            EXPECT_EQ(error.kind(), ErrorKind::no_such_sheet);
        }
    }
    // A worksheet file's one sheet is named as Excel shows it: after the file (in memory, Sheet1).
    EXPECT_EQ(names_of(worksheet_file(3, {})), (std::vector<std::string>{"Sheet1"}));
    // In a compound file too.
    const Bytes in_compound = build_compound_file({{u"Book", three_sheets(NameLayout::in_globals)}}).bytes;
    // Sheet 3 of three worksheets is the one named Third, the same as in the bare stream.
    EXPECT_EQ(read_sheet(in_compound, {3, std::nullopt}), (Grid{{"", ""}, {"", "three"}}));
}

// 20000 BIFF2 NUMBER rows make a stream long enough for progress to be reported more than once.
// The checks require progress to be counted in bytes of the file and to end exactly at its size.
TEST(old_biff, ProgressFollowsTheSheet) {
    Bytes cells;
    for (unsigned row = 0; row < 20000; ++row) {
        cells += number2(row, 0, 0, row);
    }
    workbook::MemoryBudget budget(std::size_t{1} << 30U);
    workbook::ReadProgress progress;
    const Bytes file = worksheet_file(2, cells);
    const workbook::Table table =
        workbook::read_with(workbook::xls::reader, workbook::Source::memory(file), {budget, {}, &progress});
    EXPECT_EQ(table.row_count(), 20000U);
    EXPECT_EQ(progress.done(), progress.total());
    EXPECT_EQ(progress.total(), file.size());
}

// Files that were refused as Excel 2.x-4.0 before these versions were read.
TEST(old_biff, FormerlyRefusedFilesRead) {
    // A BIFF2 NUMBER record type inside BIFF3 and BIFF4 streams, where it names no cell; both
    // files must read as an empty grid, not be refused.
    const Bytes stray_number = record(0x0003, Payload().u16(0).u16(0).u16(0).f64(1));  // no cell before BIFF2's
    // An empty BIFF4 workbook sheet gives an empty grid. The last case gives three rows and two
    // columns from a single cell at (2,1).
    expect_grids({
        {"BIFF4 workbook in a compound file",
         build_compound_file({{u"Book", bof(4, 0x0100) + eof() + bof(4, 0x0010) + eof()}}).bytes,
         {}},
        {"bare BIFF3", bof(3, 0x0010) + stray_number + eof(), {}},
        {"bare BIFF4", bof(4, 0x0010) + stray_number + eof(), {}},
        {"BIFF4 in a compound file",
         build_compound_file({{u"Book", worksheet_file(4, number(2, 1, 0, 7))}}).bytes,
         {{"", ""}, {"", ""}, {"", "7"}}},
    });
}

// Streams with no compound file around them. read_grid reads only the first sheet, so "More" shows
// up only in the list of names.
TEST(old_biff, BareBiff5AndBiff8Streams) {
    const std::vector<Sheet> sheets = {{u"Data", 0, 0x0010, number(0, 0, 0, 1.25) + label5(0, 1, "caf\xe9")},
                                       {u"More", 0, 0x0010, number(0, 0, 0, 2)}};
    EXPECT_EQ(read_grid(workbook_stream(5, codepage(1252) + xf(0), sheets)), (Grid{{"1.25", "café"}}));
    const std::vector<Sheet> sheets8 = {{u"数据", 0, 0x0010, number(0, 0, 0, 3) + label8(0, 1, u"文字")}};
    const Bytes stream8 = workbook_stream(8, xf(0), sheets8);
    EXPECT_EQ(read_grid(stream8), (Grid{{"3", "文字"}}));
    EXPECT_EQ(names_of(stream8), (std::vector<std::string>{"数据"}));
    EXPECT_EQ(names_of(workbook_stream(5, xf(0), sheets)), (std::vector<std::string>{"Data", "More"}));
}

// Each "cut" record stops short of its value: an 8-byte number given 4 bytes, a two-byte integer
// given 1, a text count of 9 or 5 with fewer bytes behind it.
TEST(old_biff, RefusedAndDamaged) {
    struct Case {
        const char* name;
        Bytes file;
        ErrorKind kind;
    };
    const std::vector<Case> cases = {
        {"BIFF2 FILEPASS", worksheet_file(2, filepass() + number2(0, 0, 0, 1)), ErrorKind::encrypted},
        {"BIFF4 FILEPASS", worksheet_file(4, filepass() + number(0, 0, 0, 1)), ErrorKind::encrypted},
        {"BIFF4 workbook FILEPASS", biff4_workbook(filepass(), {{"A", 0x0010, number(0, 0, 0, 1)}}),
         ErrorKind::encrypted},
        {"BIFF2 NUMBER cut", worksheet_file(2, record(0x0003, Payload().u16(0).u16(0).u8(0).u8(0).u8(0).u32(0))),
         ErrorKind::damaged},
        {"BIFF2 INTEGER cut", worksheet_file(2, record(0x0002, Payload().u16(0).u16(0).u8(0).u8(0).u8(0).u8(1))),
         ErrorKind::damaged},
        {"BIFF2 LABEL text cut", worksheet_file(2, record(0x0004, Payload().u16(0).u16(0).u8(0).u8(0).u8(0).u8(9))),
         ErrorKind::damaged},
        {"BIFF2 BOOLERR cut", worksheet_file(2, record(0x0005, Payload().u16(0).u16(0).u8(0).u8(0).u8(0).u8(1))),
         ErrorKind::damaged},
        {"BIFF2 FORMULA cut", worksheet_file(2, record(0x0006, Payload().u16(0).u16(0).u8(0).u8(0).u8(0).u32(0))),
         ErrorKind::damaged},
        {"BIFF4 FORMULA cut", worksheet_file(4, record(0x0406, Payload().u16(0).u16(0).u16(0).u32(0))),
         ErrorKind::damaged},
        {"BIFF3 LABEL cut", worksheet_file(3, record(0x0204, Payload().u16(0).u16(0).u16(0).u16(5).raw("ab"))),
         ErrorKind::damaged},
        {"stream cut inside a record", [] {
             // Taking ten bytes off the end leaves a record header that promises more bytes than
             // the stream still holds.
             Bytes file = worksheet_file(3, number(0, 0, 0, 1) + number(1, 0, 0, 2));
             file.resize(file.size() - 10);
             return file;
         }(),
         ErrorKind::damaged},
        {"BIFF2 column past the last", worksheet_file(2, number2(0, 20000, 0, 1)), ErrorKind::damaged},
        {"only a chart", bof(4, 0x0020) + eof(), ErrorKind::damaged},
        {"BIFF4 workbook of charts", biff4_workbook({}, {{"C", 0x0020, {}}}), ErrorKind::damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto error = read_error(c.file);
        // ASSERT stops the whole test at the first file that reads, so the cases after it are not
        // checked.
        ASSERT_TRUE(error) << "read without an error";
        EXPECT_EQ(error->kind(), c.kind) << error->message();
    }
}

// The reader reads what a record needs and passes over the rest; it does not require exact
// lengths.
TEST(old_biff, LongerRecordsAndPaddingAreRead) {
    expect_grids({
        // Bytes past what a record needs are passed over.
        {"NUMBER with extra bytes",
         worksheet_file(2, record(0x0003, Payload().u16(0).u16(0).u8(0).u8(0).u8(0).f64(1.5).u32(0))),
         {{"1.5"}}},
        // A worksheet file ends at its EOF: what follows is padding.
        {"padding after the EOF",
         worksheet_file(4, number(0, 0, 0, 1)) + Payload().raw(std::string(7, '\0')).bytes(),
         {{"1"}}},
        // A formula's STRING that follows another cell belongs to none.
        {"stray STRING",
         worksheet_file(4, renumbered(formula_special(0, 0, 0), 0x0406) + number(0, 1, 0, 1) + string3("lost")),
         {{"", "1"}}},
    });
}

}  // namespace

/*
 * Checks the text preview of a table. display_width counts terminal columns per character.
 * render_preview prints a header of column letters, numbered rows padded so that columns line up
 * by that width, a blank line and a closing size line. preview_of builds each table cell by cell
 * through TableBuilder and renders it into a string. The tests cover wide characters, long cells
 * that are cut, escaped control characters, the bounded head-and-tail view of a huge sheet, and
 * the empty table.
 */
#include "preview/preview.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "preview/display_width.hpp"
#include "support/text_lines.hpp"
#include "workbook/memory_budget.hpp"
#include "workbook/table.hpp"

namespace {

using test_support::lines_of;

using workbook::display_width;

struct Cell {
    std::uint32_t row;
    std::uint32_t column;
    std::string text;
};

// The 1 GiB budget (1 << 30 bytes) keeps the builder from refusing any table these tests build.
// finish is called on the moved builder, so the builder must not be used after it.
std::string preview_of(const std::vector<Cell>& cells) {
    workbook::MemoryBudget budget(std::size_t{1} << 30U);
    workbook::TableBuilder builder(budget);
    for (const auto& cell : cells) {
        builder.add_cell(cell.row, cell.column, cell.text);
    }
    std::ostringstream out;
    workbook::render_preview(std::move(builder).finish(), out);
    return out.str();
}

TEST(core_DisplayWidth, WideCharactersTakeTwoColumnsAndMarksNone) {
    EXPECT_EQ(display_width(""), 0U);
    EXPECT_EQ(display_width("abc"), 3U);
    EXPECT_EQ(display_width("中文"), 4U);
    // The full-width stop counts two, like the ideographs: five characters give ten columns.
    EXPECT_EQ(display_width("转档成功。"), 10U);
    EXPECT_EQ(display_width("，"), 2U);
    EXPECT_EQ(display_width("한국"), 4U);
    EXPECT_EQ(display_width("ｶﾀｶﾅ"), 4U);              // half-width katakana
    EXPECT_EQ(display_width("e\xCC\x81"), 1U);         // e with a combining acute accent
    EXPECT_EQ(display_width("\xF0\x9F\x98\x80"), 2U);  // an emoji
    EXPECT_EQ(display_width("\xFF\xC3"), 2U);          // broken bytes count one each
}

// Column A is as wide as its widest entry: "name" and 张三 are both four columns. That width plus
// two spaces gives "A" followed by five spaces. The row label column is one digit plus two spaces.
// Row 3 has no cell in A, so it shows only padding before x.
TEST(core_Preview, SmallTableIsShownWholeAndAlignedByDisplayWidth) {
    const std::string text =
        preview_of({{0, 0, "name"}, {0, 1, "城市"}, {1, 0, "张三"}, {1, 1, "北京市"}, {2, 1, "x"}});
    EXPECT_EQ(text,
              "   A     B\n"
              "1  name  城市\n"
              "2  张三  北京市\n"
              "3        x\n"
              "\n"
              "[3 rows x 2 columns]\n");
}

// Column A holds entries 8, 2 and 3 columns wide. The display width of each line before "end"
// shows whether column B starts at the same column on every data row; the header line has no
// "end".
TEST(core_Preview, CJKColumnsLineUp) {
    const std::string text =
        preview_of({{0, 0, "中文中文"}, {0, 1, "end"}, {1, 0, "ab"}, {1, 1, "end"}, {2, 0, "中a"}, {2, 1, "end"}});
    std::vector<std::size_t> starts;
    for (const auto& line : lines_of(text)) {
        const auto at = line.find("end");
        if (at != std::string::npos) {
            starts.push_back(display_width(line.substr(0, at)));
        }
    }
    ASSERT_EQ(starts.size(), 3U);
    EXPECT_EQ(starts[0], starts[1]);
    EXPECT_EQ(starts[1], starts[2]);
}

TEST(core_Preview, LongCellsAreCutAndLineBreaksShownEscaped) {
    const std::string text = preview_of(
        {{0, 0, std::string(100, 'x')}, {1, 0, "第一行\r\n第二行\t末"}, {2, 0, std::string("nul\0bell\a", 10)}});
    const auto lines = lines_of(text);
    ASSERT_GE(lines.size(), 4U);
    EXPECT_NE(lines[1].find("xxx..."), std::string::npos) << lines[1];
    EXPECT_LE(display_width(lines[1]), 30U);
    EXPECT_NE(lines[2].find("第一行\\r\\n第二行\\t末"), std::string::npos) << lines[2];
    EXPECT_EQ(lines[2].find('\r'), std::string::npos);
    EXPECT_EQ(lines[2].find('\t'), std::string::npos);
    EXPECT_NE(lines[3].find("nul?bell?"), std::string::npos) << lines[3];

    // Fifty ideographs are 100 columns wide, so the cut must count each as two columns to keep the
    // row within 30.
    const std::string wide = preview_of({{0, 0, [] {
                                              std::string s;
                                              for (int i = 0; i < 50; ++i) {
                                                  s += "中";
                                              }
                                              return s;
                                          }()}});
    const auto wide_lines = lines_of(wide);
    EXPECT_NE(wide_lines[1].find("中中中..."), std::string::npos) << wide_lines[1];
    EXPECT_LE(display_width(wide_lines[1]), 30U);
}

// The headers span 2000 columns and the rows run to 5000. One more cell at the last row and last
// column of the sheet limits makes the table span the full grid, which the size line reports as
// 1048576 by 16384.
TEST(core_Preview, HugeTableGivesABoundedPreview) {
    std::vector<Cell> cells;
    for (std::uint32_t column = 0; column < 2000; ++column) {
        cells.push_back({0, column, "header " + std::to_string(column) + " with a long title"});
    }
    for (std::uint32_t row = 1; row < 5000; ++row) {
        cells.push_back({row, 0, std::to_string(row)});
        cells.push_back({row, 1, "中文内容"});
    }
    cells.push_back({workbook::max_rows - 1, workbook::max_columns - 1, "far corner"});
    const std::string text = preview_of(cells);
    const auto lines = lines_of(text);

    EXPECT_LE(lines.size(), 25U);
    for (const auto& line : lines) {
        EXPECT_LE(display_width(line), 120U) << line;
    }
    EXPECT_EQ(lines.back(), "[1048576 rows x 16384 columns]");
    // The head, the gap and the tail, by sheet row number.
    std::vector<std::string> labels;
    // Skips the header line and the last two lines, the blank line and the size line. What remains
    // is one label per row line: ten head rows, one gap row and ten tail rows, 21 in all.
    for (std::size_t i = 1; i + 2 < lines.size(); ++i) {
        std::istringstream words(lines[i]);
        std::string label;
        words >> label;
        labels.push_back(label);
    }
    ASSERT_EQ(labels.size(), 21U);
    EXPECT_EQ(labels[0], "1");
    EXPECT_EQ(labels[9], "10");
    EXPECT_EQ(labels[10], "...");
    EXPECT_EQ(labels[11], "1048567");
    EXPECT_EQ(labels[20], "1048576");
    // More columns than fit: the header ends in "...".
    EXPECT_EQ(lines[0].substr(lines[0].size() - 3), "...");
}

// With no cells there is no header and there are no rows, only the size line.
TEST(core_Preview, EmptyTableSaysSo) {
    EXPECT_EQ(preview_of({}), "[0 rows x 0 columns]\n");
}

}  // namespace

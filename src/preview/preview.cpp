/*
 * Renders a table as aligned plain text. It first picks the rows to show: all of them, or the
 * first and last ten. Every candidate cell goes through shown_text, and each column is as wide as
 * the widest of its name and its shown cells. As many columns as fit the screen width are kept. It
 * writes a header line, then each row with a right-aligned 1-based number, then the table's
 * totals. Every line goes through end_line, which trims its trailing spaces.
 */
#include "preview/preview.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "preview/display_width.hpp"
#include "workbook/sheet_stream.hpp"

namespace workbook {
namespace {

constexpr std::uint32_t head_rows = 10;
constexpr std::uint32_t tail_rows = 10;
// A streamed read keeps only its first and last rows in the table.
static_assert(head_rows <= workbook::streamed_edge_rows && tail_rows <= workbook::streamed_edge_rows);
constexpr std::size_t screen_width = 120;
constexpr std::size_t cell_width = 24;
constexpr std::string_view gap = "  ";
constexpr std::string_view ellipsis = "...";
// Even one-character columns run out of screen long before this.
constexpr std::uint32_t column_limit = screen_width / (gap.size() + 1) + 1;

// Bijective base 26: column 0 is A, 25 is Z, 26 is AA. Example, column 27: n = 28 gives 'B' from
// (28 - 1) % 26 = 1, then n = 27 / 26 = 1 gives 'A', so "AB".
std::string column_name(std::uint32_t column) {
    std::string name;
    for (std::uint32_t n = column + 1; n > 0; n = (n - 1) / 26) {
        name.insert(name.begin(), static_cast<char>('A' + (n - 1) % 26));
    }
    return name;
}

// A cell as it is shown: control characters made visible, cut to `cell_width` columns.
struct Shown {
    std::string text;
    std::size_t width = 0;
};

// Appends piece by piece, each time remembering the last point after which "..." still fits. When
// a piece would pass cell_width, the text rolls back to that point and gets "...", so no shown
// cell passes 24 columns. Example: 30 ASCII letters fail at the 25th, roll back to 21 letters and
// end as 21 + 3 = 24 columns. Exactly 24 letters fit whole, with no "...".
Shown shown_text(std::string_view text) {
    Shown shown;
    auto add = [&](std::string_view piece, std::size_t width) {
        if (shown.width + width > cell_width) {
            return false;
        }
        shown.text.append(piece);
        shown.width += width;
        return true;
    };
    // What was shown before the last point at which "..." still fits.
    std::size_t cut_bytes = 0;
    std::size_t cut_width = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        if (shown.width + ellipsis.size() <= cell_width) {
            cut_bytes = shown.text.size();
            cut_width = shown.width;
        }
        const std::size_t start = pos;
        const char32_t c = next_code_point(text, pos);
        bool fits = true;
        if (c == '\r') {
            fits = add("\\r", 2);
        } else if (c == '\n') {
            fits = add("\\n", 2);
        } else if (c == '\t') {
            fits = add("\\t", 2);
        } else if (c < 0x20 || c == 0x7F || c == 0xFFFD) {
            fits = add(c == 0xFFFD ? "\xEF\xBF\xBD" : "?", 1);
        } else {
            // Zero-width marks add their bytes but no width, so they stay on the character before
            // them.
            fits = add(text.substr(start, pos - start), static_cast<std::size_t>(code_point_width(c)));
        }
        if (!fits) {
            shown.text.resize(cut_bytes);
            shown.width = cut_width;
            shown.text.append(ellipsis);
            shown.width += ellipsis.size();
            break;
        }
    }
    return shown;
}

void pad(std::string& line, std::size_t count) {
    line.append(count, ' ');
}

// Trailing spaces come from padding the last column; trimming them means no line ends in blanks.
void end_line(std::string& line, std::ostream& out) {
    while (!line.empty() && line.back() == ' ') {
        line.pop_back();
    }
    out << line << '\n';
    line.clear();
}

}  // namespace

void render_preview(const Table& table, std::ostream& out) {
    const std::uint32_t row_count = table.row_count();
    const std::uint32_t column_count = table.column_count();
    if (table.empty()) {
        out << "[0 rows x 0 columns]\n";
        return;
    }

    // Which rows: all of a short table, else the head and the tail around a gap.
    std::vector<std::uint32_t> rows;
    // Up to 20 rows are all shown. With 25 rows the list is 0..9 and then 15..24: at row 10 the
    // loop jumps to row 15.
    const bool rows_cut = row_count > head_rows + tail_rows;
    for (std::uint32_t row = 0; row < row_count; ++row) {
        if (rows_cut && row == head_rows) {
            row = row_count - tail_rows;
        }
        rows.push_back(row);
    }

    // The candidate columns' texts and widths.
    const std::uint32_t candidates = std::min(column_count, column_limit);
    // Indexed by position in `rows`, not by row number, so the head and the tail sit next to each
    // other.
    std::vector<std::vector<Shown>> grid(rows.size(), std::vector<Shown>(candidates));
    std::vector<std::size_t> widths(candidates);
    for (std::uint32_t c = 0; c < candidates; ++c) {
        widths[c] = column_name(c).size();
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // A column with no cell in a row keeps an empty Shown of width 0; a column with no cells
        // at all is as wide as its name.
        for (const CellRef& cell : table.cells_of_row(rows[i])) {
            if (cell.column >= candidates) {
                break;
            }
            grid[i][cell.column] = shown_text(cell.text);
            widths[cell.column] = std::max(widths[cell.column], grid[i][cell.column].width);
        }
    }

    // Labels are right-aligned to the widest number, which is the last shown row's. When rows are
    // cut, the label column is at least three wide for the "..." line.
    const std::size_t label_width =
        std::max(std::to_string(rows.back() + 1).size(), rows_cut ? ellipsis.size() : std::size_t{0});
    // As many columns as fit, keeping room for the "..." that says more follow.
    std::uint32_t shown_columns = 0;
    std::size_t line_width = label_width;
    for (; shown_columns < candidates; ++shown_columns) {
        // The table's last column needs no room for a trailing "..."; every other column must
        // leave a gap and "..." after it. The first column is always shown, even when it alone
        // overflows. Example: label width 2 and 24-wide columns take 31 each, giving 33, 64, 95
        // and 126 in turn. The fifth column would need 106 + 31 = 137 > 120, so four are shown and
        // the line ends at 111.
        const bool last = shown_columns + 1 == column_count;
        const std::size_t needed = gap.size() + widths[shown_columns] + (last ? 0 : gap.size() + ellipsis.size());
        if (line_width + needed > screen_width && shown_columns > 0) {
            break;
        }
        line_width += gap.size() + widths[shown_columns];
    }
    const bool columns_cut = shown_columns < column_count;

    std::string line;
    pad(line, label_width);
    for (std::uint32_t c = 0; c < shown_columns; ++c) {
        const std::string name = column_name(c);
        line.append(gap);
        line.append(name);
        pad(line, widths[c] - name.size());
    }
    if (columns_cut) {
        line.append(gap);
        line.append(ellipsis);
    }
    end_line(line, out);

    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The "..." label marks where rows are skipped between the head and the tail; it is
        // right-aligned like the numbers.
        if (rows_cut && i == head_rows) {
            pad(line, label_width - ellipsis.size());
            line.append(ellipsis);
            end_line(line, out);
        }
        const std::string label = std::to_string(rows[i] + 1);
        pad(line, label_width - label.size());
        line.append(label);
        for (std::uint32_t c = 0; c < shown_columns; ++c) {
            line.append(gap);
            line.append(grid[i][c].text);
            pad(line, widths[c] - grid[i][c].width);
        }
        if (columns_cut) {
            line.append(gap);
            line.append(ellipsis);
        }
        end_line(line, out);
    }
    // The totals are the whole table's, not the shown part's.
    out << '\n' << '[' << row_count << " rows x " << column_count << " columns]\n";
}

}  // namespace workbook

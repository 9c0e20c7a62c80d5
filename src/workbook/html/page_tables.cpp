/*
 * Turns a decoded page into records by visiting the parsed document. Each row of a table met while
 * no other table is open becomes a record, and each of its cells becomes a field placed by
 * TableLayout. A table inside a cell is flattened into that cell's text. TableCollector keeps a
 * stack of frames, one per open outer table, outer cell, inner table and inner cell, each tagged
 * with the depth of the element that opened it, so the matching leave closes it. Outer tables
 * follow one another down the sheet through first_row_, and progress moves on per 64 KiB of page
 * offset and is topped up to the page's size at the end.
 */
#include "workbook/html/page_tables.hpp"

#include <algorithm>
#include <variant>
#include <vector>

#include "workbook/error.hpp"
#include "workbook/html/html_document.hpp"
#include "workbook/html/shown_text.hpp"
#include "workbook/html/table_layout.hpp"

namespace workbook::html {

namespace {

// A table whose rows are records.
struct OuterTable {
    // Places cells with their spans and counts the table's rows; rows() moves first_row_ on when
    // the table closes.
    TableLayout layout;
};

// A cell whose text becomes a field.
struct OuterCell {
    // Sheet row, already offset by first_row_, so the rows of a later table follow those of
    // earlier ones.
    std::uint32_t row;
    std::uint32_t column;
    ShownText text;
};

// A table inside a cell: its rows become lines of that cell's text.
struct InnerTable {
    // Finished rows joined by '\n'; row holds the current row's cells joined by ' ' until the next
    // <tr> or the table's end adds it.
    std::string lines;
    std::string row;
};

// A cell of an inner table; its text is joined to that table's current row when the cell closes.
struct InnerCell {
    ShownText text;
};

using Context = std::variant<OuterTable, OuterCell, InnerTable, InnerCell>;

struct Frame {
    Context context;
    std::size_t depth;  // of the element that opened it
};

// Adds a separator only when both sides are non-empty: "b" joined to "a" with '\n' gives "a\nb",
// joined to "" gives "b", and an empty part changes nothing, so empty cells and rows leave no
// stray separators.
void join(std::string& joined, std::string_view part, char separator) {
    if (part.empty()) {
        return;
    }
    if (!joined.empty()) {
        joined += separator;
    }
    joined.append(part);
}

class TableCollector final : public DocumentVisitor {
public:
    TableCollector(TableBuilder& table, ProgressPass& progress) : table_(table), progress_(progress) {}

    // Hidden elements and captions are refused before depth_ is raised, so depth_ counts only
    // entered elements; any other element goes to the top frame's handler, or to enter_outside
    // when no frame is open.
    bool enter(const Element& element) override {
        if (element.tag == Tag::hidden || element.tag == Tag::caption) {
            return false;
        }
        ++depth_;
        if (frames_.empty()) {
            enter_outside(element);
        } else {
            std::visit([&](auto& context) { enter_in(context, element); }, frames_.back().context);
        }
        return true;
    }

    void leave(Tag tag) override {
        if (!frames_.empty()) {
            Frame& frame = frames_.back();
            // A frame stores the depth of its opening element, so equality means that element
            // itself ends here; leaves of deeper elements go to the frame's own handler instead.
            if (frame.depth == depth_) {
                close(frame);
            } else {
                std::visit([&](auto& context) { leave_in(context, tag); }, frame.context);
            }
        } else if (tag == Tag::title && in_title_) {
            in_title_ = false;
            title_done_ = true;
        }
        --depth_;
    }

    // Text goes only to the innermost cell; text between the cells of a table is dropped, and
    // outside tables only the first title's text is kept.
    void text(std::string_view utf8) override {
        if (frames_.empty()) {
            if (in_title_ && !title_done_) {
                title_text_.text(utf8);
            }
            return;
        }
        if (auto* cell = std::get_if<OuterCell>(&frames_.back().context)) {
            cell->text.text(utf8);
        } else if (auto* inner = std::get_if<InnerCell>(&frames_.back().context)) {
            inner->text.text(utf8);
        }
    }

    // Rvalue-qualified because it takes the title out. Tops progress up to the page's size: with
    // 200 000 bytes and 131 072 reported, 68 928 more are added; min keeps the difference from
    // going below zero.
    PageSummary summary(std::size_t page_size) && {
        progress_.add(page_size - std::min(page_size, reported_));
        return {has_table_, title_text_.take()};
    }

private:
    void enter_outside(const Element& element) {
        if (element.tag == Tag::table) {
            has_table_ = true;
            frames_.push_back({OuterTable{}, depth_});
        } else if (element.tag == Tag::title && !title_done_) {
            in_title_ = true;
        }
    }

    void enter_in(OuterTable& outer, const Element& element) {
        switch (element.tag) {
        case Tag::row_group: outer.layout.start_row_group(); break;
        case Tag::tr:
            outer.layout.start_row();
            report_progress(element.offset);
            break;
        case Tag::cell: {
            // The slot's row is within this table; adding first_row_ makes it a sheet row, e.g.
            // slot row 2 of a table that follows one of 5 rows goes to row 7.
            const Slot slot = outer.layout.place(parse_colspan(element.colspan), parse_rowspan(element.rowspan));
            frames_.push_back({OuterCell{first_row_ + slot.row, slot.column, {}}, depth_});
            break;
        }
        default: break;
        }
    }

    void enter_in(InnerTable& inner, const Element& element) {
        if (element.tag == Tag::tr) {
            // Rows are joined at the start of the next <tr> and again at the table's close, so the
            // last row is kept and an empty row adds nothing.
            join(inner.lines, inner.row, '\n');
            inner.row.clear();
        } else if (element.tag == Tag::cell) {
            frames_.push_back({InnerCell{}, depth_});
        }
    }

    // Shared by OuterCell and InnerCell, so a table inside an inner cell becomes another
    // InnerTable, and nesting of any depth ends as lines of text.
    template <typename Cell>
    void enter_in(Cell& cell, const Element& element) {
        switch (element.tag) {
        case Tag::table: frames_.push_back({InnerTable{}, depth_}); break;
        case Tag::br: cell.text.line_break(); break;
        case Tag::block: cell.text.block_edge(); break;
        default: break;
        }
    }

    void leave_in(OuterTable& outer, Tag tag) {
        if (tag == Tag::row_group) {
            outer.layout.end_row_group();
        } else if (tag == Tag::tr) {
            outer.layout.end_row();
        }
    }
    void leave_in(InnerTable& /*inner*/, Tag /*tag*/) {}
    template <typename Cell>
    void leave_in(Cell& cell, Tag tag) {
        if (tag == Tag::block) {
            cell.text.block_edge();
        }
    }

    // Closes the innermost frame, whose element ends here.
    void close(Frame& frame) {
        // The context is moved out first because pop_back destroys the frame that `frame` refers
        // to.
        Context context = std::move(frame.context);
        frames_.pop_back();
        if (auto* outer = std::get_if<OuterTable>(&context)) {
            // The next outer table starts below every row this one laid out.
            first_row_ += outer->layout.rows();
        } else if (auto* cell = std::get_if<OuterCell>(&context)) {
            add_field(cell->row, cell->column, cell->text.take());
        } else if (auto* inner = std::get_if<InnerTable>(&context)) {
            // Adds the row still pending, then hands the lines to the cell that held the table,
            // which is now on top.
            join(inner->lines, inner->row, '\n');
            add_to_cell(inner->lines);
        } else if (auto* inner_cell = std::get_if<InnerCell>(&context)) {
            // After the pop, the top frame is the inner table that pushed this cell; the cell's
            // text becomes one more space-separated item of that table's current row.
            if (auto* table = std::get_if<InnerTable>(&frames_.back().context)) {
                join(table->row, inner_cell->text.take(), ' ');
            }
        }
    }

    // After an inner table closes, the top frame is the cell that pushed it; the lines go in as a
    // block on lines of their own.
    void add_to_cell(std::string_view shown) {
        if (auto* cell = std::get_if<OuterCell>(&frames_.back().context)) {
            cell->text.add_block(shown);
        } else if (auto* inner = std::get_if<InnerCell>(&frames_.back().context)) {
            inner->text.add_block(shown);
        }
    }

    // Empty fields are not stored, and the limits are checked only for fields that would be. Rows
    // and columns are zero-based, so a row equal to max_rows is already one too many; the column
    // error gives the 1-based row as context.
    void add_field(std::uint32_t row, std::uint32_t column, const std::string& text) {
        if (text.empty()) {
            return;
        }
        if (row >= max_rows) {
            throw Error(ErrorKind::too_large, "网页中的表格超过工作表的 1048576 行");
        }
        if (column >= max_columns) {
            throw with_context(Error(ErrorKind::too_large, "网页中的表格超过工作表的 16384 列"),
                               "第 " + std::to_string(row + 1) + " 行");
        }
        table_.add_cell(row, column, text);
    }

    // Per block of the page, never per row.
    void report_progress(std::size_t offset) {
        // Example: with reported_ at 0, a row at offset 70 000 reports 70 000; a row at 100 000
        // then reports nothing, being under 70 000 + 65 536.
        constexpr std::size_t block = std::size_t{64} * 1024;
        if (offset >= reported_ + block) {
            progress_.add(offset - reported_);
            reported_ = offset;
        }
    }

    TableBuilder& table_;
    ProgressPass& progress_;
    std::vector<Frame> frames_;
    std::size_t depth_ = 0;
    std::uint32_t first_row_ = 0;  // of the current outer table
    // Bytes of the page already added to progress.
    std::size_t reported_ = 0;
    bool has_table_ = false;
    // Set between the first <title>'s start and its end, while no frame is open.
    bool in_title_ = false;
    bool title_done_ = false;
    ShownText title_text_;
};

// Collects the text of the first <title> only.
class TitleReader final : public DocumentVisitor {
public:
    // Any start tag clears in_title_ unless it is the first title, so only text directly inside
    // that title is kept; only hidden elements are refused.
    bool enter(const Element& element) override {
        in_title_ = element.tag == Tag::title && !done_;
        return element.tag != Tag::hidden;
    }
    void leave(Tag tag) override {
        if (tag == Tag::title && in_title_) {
            in_title_ = false;
            done_ = true;
        }
    }
    void text(std::string_view utf8) override {
        if (in_title_) {
            text_.text(utf8);
        }
    }
    std::string title() { return text_.take(); }

private:
    ShownText text_;
    bool in_title_ = false;
    bool done_ = false;
};

}  // namespace

PageSummary read_page_tables(std::string_view utf8, MemoryBudget& budget, TableBuilder& table, ProgressPass& progress,
                             const PageRoute& route) {
    TableCollector collector(table, progress);
    walk_document(utf8, budget, collector, route);
    return std::move(collector).summary(utf8.size());
}

std::string page_title(std::string_view utf8, MemoryBudget& budget) {
    // The title is near the start: the markup up to the first end tag of a title
    // is parsed, not the whole page.
    std::size_t end = std::string_view::npos;
    // Looks for the first "</" followed by "title" in any case; a page with none gets an empty
    // title without being parsed.
    for (std::size_t at = utf8.find("</"); at != std::string_view::npos; at = utf8.find("</", at + 2)) {
        std::string name(utf8.substr(at + 2, 5));
        std::transform(name.begin(), name.end(), name.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
        if (name == "title") {
            end = at;
            break;
        }
    }
    if (end == std::string_view::npos) {
        return {};
    }
    TitleReader reader;
    // Only the markup before that end tag is walked, so the title never sees its leave; the reader
    // keeps the text gathered up to there.
    walk_document(utf8.substr(0, end), budget, reader);
    return reader.title();
}

}  // namespace workbook::html

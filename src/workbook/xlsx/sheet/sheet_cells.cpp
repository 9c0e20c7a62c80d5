/*
 * Turns a worksheet's rows and cells into table cells. begin_row and begin_cell place each cell,
 * filling in a missing row number or reference from the previous one. end_cell renders the
 * collected value by its type, through the shared strings, the style's format class or the date
 * rules, and adds it to the table. begin_cell resets the per-cell type, style and value buffers,
 * so it must come before each end_cell. Bad input throws a damaged Error whose context names the
 * row or cell.
 */
#include "workbook/xlsx/sheet/sheet_cells.hpp"

#include <charconv>
#include <cstddef>
#include <string>

#include "workbook/cell_name.hpp"
#include "workbook/cell_text.hpp"
#include "workbook/error.hpp"
#include "workbook/unsigned_text.hpp"
#include "workbook/xlsx/sheet/cell_reference.hpp"
#include "workbook/xlsx/sheet/text_escape.hpp"

namespace workbook::xlsx {

namespace {

// The context line tells where in the sheet the failure happened.
Error damaged(std::string cause, std::string where) {
    Error error(ErrorKind::damaged, std::move(cause));
    error.add_context(std::move(where));
    return error;
}

bool is_space(char c) noexcept {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view trimmed(std::string_view text) noexcept {
    while (!text.empty() && is_space(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && is_space(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Drops one leading '+', which from_chars rejects. Succeeds only when all the text is consumed, so
// "1.5x", "" and "+" fail, while "+2e3" gives 2000.
bool parse_double(std::string_view text, double& value) noexcept {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

[[noreturn]] void fail_row(std::string_view cause, std::string_view number) {
    // Only the first 32 characters of the attribute are quoted, so a huge value cannot bloat the
    // message.
    throw damaged(std::string(cause), "row r=\"" + std::string(number.substr(0, 32)) + "\"");
}

}  // namespace

void SheetCells::fail_cell(std::string cause) const {
    throw damaged(std::move(cause), cell_context(cell_row_, cell_column_));
}

// An explicit number replaces the count. Without one, a row follows the previous row, or is row 0
// if it is the first. next_column_ restarts so that cells without a reference begin at column A.
void SheetCells::begin_row(const std::string_view* number) {
    if (number != nullptr) {
        const auto row = parse_row_number(*number);
        if (!row) {
            fail_row("行号无效或超出 1 至 1048576 的范围", *number);
        }
        row_ = *row;
    } else if (has_row_) {
        // row_ is 0-based, so row_ + 1 reaching max_rows means the next row would lie past the
        // last allowed row.
        if (row_ + 1 >= max_rows) {
            fail_row("行数超出 1048576 行的上限", "");
        }
        ++row_;
    } else {
        row_ = 0;
    }
    has_row_ = true;
    next_column_ = 0;
}

void SheetCells::begin_cell(const CellAttributes& attributes) {
    const std::string_view reference = attributes.values[CellAttributes::reference];
    const std::string_view type = attributes.values[CellAttributes::type];
    const std::string_view style = attributes.values[CellAttributes::style];
    type_ = CellType::number;
    style_ = 0;
    has_inline_ = false;
    value_.clear();
    inline_.clear();

    // A cell without r takes the next column of its row. After a cell in C, the next one gets
    // column index 3, which is D.
    if (reference.empty()) {
        // next_column_ reaches max_columns after a cell in the last column, so one more cell
        // without a reference fails.
        if (next_column_ >= max_columns) {
            throw damaged("单元格超出 XFD 列的范围", "row " + std::to_string(row_ + 1));
        }
        cell_row_ = row_;
        cell_column_ = next_column_;
    } else if (!parse_plain_reference(reference, cell_row_, cell_column_)) {
        const ParsedReference parsed = parse_any_reference(reference);
        if (!parsed.position) {
            throw damaged(parsed.problem == ReferenceProblem::out_of_range ? "单元格引用超出 A1:XFD1048576 的范围"
                                                                           : "单元格引用无效",
                          "cell r=\"" + std::string(reference.substr(0, 32)) + "\"");
        }
        cell_row_ = parsed.position->row;
        cell_column_ = parsed.position->column;
    }
    // Even after an explicit reference, the next cell without one follows it: r="E2" followed by a
    // bare cell lands in column F.
    next_column_ = cell_column_ + 1;

    if (!parse_cell_type(type, type_)) {
        fail_cell("未知的单元格类型 t=\"" + std::string(type.substr(0, 32)) + "\"");
    }
    if (!style.empty()) {
        // Digits alone, as producers write it; white space around them is rare.
        auto index = parse_unsigned<std::uint64_t>(style);
        if (!index) {
            index = parse_unsigned<std::uint64_t>(trimmed(style));
        }
        style_ = index.value_or(0);
    }
}

bool SheetCells::parse_cell_type(std::string_view text, CellType& type) noexcept {
    if (text.size() == 1) {
        switch (text[0]) {
        case 'n': type = CellType::number; return true;
        case 's': type = CellType::shared_string; return true;
        case 'b': type = CellType::boolean; return true;
        case 'e': type = CellType::error; return true;
        case 'd': type = CellType::date; return true;
        default: return false;
        }
    }
    // A missing t attribute means a number.
    if (text.empty()) {
        type = CellType::number;
    } else if (text == "str") {
        type = CellType::formula_string;
    } else if (text == "inlineStr") {
        type = CellType::inline_string;
    } else {
        return false;
    }
    return true;
}

void SheetCells::add_number(std::string_view value) {
    const FormatClass format = context_.styles.format_of(style_);
    // Most numbers are stored just as they are written out: copy those.
    if (format == FormatClass::general && is_shortest_number_text(value)) {
        table_.add_cell(cell_row_, cell_column_, value, true);
        return;
    }
    double number = 0;
    if (!parse_double(value, number)) {
        fail_cell("数值无效");
    }
    append_serial(cell_text_, number, format, context_.date1904);
    table_.add_cell(cell_row_, cell_column_, cell_text_, true);
}

void SheetCells::end_cell(std::string_view raw_value) {
    cell_text_.clear();
    bool plain = false;  // rendered here as a boolean or a date: no comma, quote or line break
    // Numbers, indexes, booleans, errors and dates use the trimmed value. Formula and inline
    // strings keep the raw text so their spaces survive.
    const std::string_view value = trimmed(raw_value);
    switch (type_) {
    case CellType::number:
        if (!value.empty()) {
            add_number(value);
            return;
        }
        // An empty value falls through and adds an empty cell that is not marked plain.
        break;
    case CellType::shared_string:
        if (!value.empty()) {
            const auto index = parse_unsigned<std::uint64_t>(value);
            // An index that does not parse and one past the table's end both fail the same way.
            const auto text = index ? context_.strings.at(*index) : std::nullopt;
            if (!text) {
                fail_cell("共享字符串索引无效");
            }
            table_.add_cell(cell_row_, cell_column_, *text, context_.strings.plain(*index));
            return;
        }
        break;
    case CellType::formula_string: append_unescaped(cell_text_, raw_value); break;
    // The collected inline text is used when the cell had one, else the raw value.
    case CellType::inline_string: append_unescaped(cell_text_, has_inline_ ? inline_ : raw_value); break;
    case CellType::boolean:
        plain = true;
        if (value == "1" || value == "true") {
            append_bool(cell_text_, true);
        } else if (value == "0" || value == "false") {
            append_bool(cell_text_, false);
        } else if (!value.empty()) {
            fail_cell("逻辑值无效");
        }
        break;
    // Error values are copied as written and not marked plain.
    case CellType::error: cell_text_.append(value); break;
    case CellType::date:
        plain = true;
        // Tries an ISO 8601 date first, then a duration; the value is invalid only when both fail.
        if (!value.empty() && !append_iso8601(cell_text_, value, context_.styles.format_of(style_)) &&
            !append_iso8601_duration(cell_text_, value, context_.styles.format_of(style_), context_.date1904)) {
            fail_cell("日期值无效");
        }
        break;
    }
    table_.add_cell(cell_row_, cell_column_, cell_text_, plain);
}

// The cell buffers are reused, so only a cell larger than any before grows them.
void SheetCells::charge_buffers() {
    // The charge only rises to the largest combined capacity seen. Reused buffers add nothing, and
    // nothing is given back when they hold less.
    const std::size_t held = value_.capacity() + inline_.capacity() + cell_text_.capacity();
    if (held > charge_.bytes()) {
        charge_.add(held - charge_.bytes());
    }
}

}  // namespace workbook::xlsx

#include "workbook/xlsx/worksheet_reader.hpp"

#include <charconv>
#include <cstddef>
#include <string>
#include <vector>

#include "workbook/cell_text.hpp"
#include "workbook/error.hpp"
#include "workbook/xlsx/cell_reference.hpp"
#include "workbook/xlsx/ooxml_names.hpp"
#include "workbook/xlsx/part_reader.hpp"
#include "workbook/xlsx/text_escape.hpp"

namespace workbook::xlsx {

namespace {

// The elements that matter, each only in its proper place; all others are `other`.
enum class Tag : std::uint8_t { document, other, worksheet, sheet_data, row, cell, value, inline_string, run, text };

enum class CellType : std::uint8_t { number, shared_string, formula_string, inline_string, boolean, error, date };

Tag classify(Tag parent, std::string_view local) noexcept {
    switch (parent) {
    case Tag::document: return local == "worksheet" ? Tag::worksheet : Tag::other;
    case Tag::worksheet: return local == "sheetData" ? Tag::sheet_data : Tag::other;
    case Tag::sheet_data: return local == "row" ? Tag::row : Tag::other;
    case Tag::row: return local == "c" ? Tag::cell : Tag::other;
    case Tag::cell:
        if (local == "v") {
            return Tag::value;
        }
        return local == "is" ? Tag::inline_string : Tag::other;
    case Tag::inline_string:
        if (local == "t") {
            return Tag::text;
        }
        return local == "r" ? Tag::run : Tag::other;  // rPh and phoneticPr stay out of the text
    case Tag::run: return local == "t" ? Tag::text : Tag::other;
    default: return Tag::other;
    }
}

Error damaged(std::string cause, std::string where) {
    Error error(ErrorKind::damaged, std::move(cause));
    error.add_context(std::move(where));
    return error;
}

bool parse_cell_type(std::string_view text, CellType& type) noexcept {
    if (text == "n") {
        type = CellType::number;
    } else if (text == "s") {
        type = CellType::shared_string;
    } else if (text == "str") {
        type = CellType::formula_string;
    } else if (text == "inlineStr") {
        type = CellType::inline_string;
    } else if (text == "b") {
        type = CellType::boolean;
    } else if (text == "e") {
        type = CellType::error;
    } else if (text == "d") {
        type = CellType::date;
    } else {
        return false;
    }
    return true;
}

std::string_view trimmed(std::string_view text) noexcept {
    constexpr std::string_view space = " \t\r\n";
    const std::size_t begin = text.find_first_not_of(space);
    if (begin == std::string_view::npos) {
        return {};
    }
    return text.substr(begin, text.find_last_not_of(space) - begin + 1);
}

bool parse_unsigned(std::string_view text, std::uint64_t& value) noexcept {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

bool parse_double(std::string_view text, double& value) noexcept {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

class WorksheetHandler final : public XmlHandler {
public:
    WorksheetHandler(const WorksheetContext& context, TableBuilder& table, MemoryBudget& budget)
        : context_(context), table_(table), budget_(budget) {
        stack_.reserve(32);
    }

    void start_element(const XmlName& name, const XmlAttributes& attributes) override {
        const Tag parent = stack_.empty() ? Tag::document : stack_.back();
        const Tag tag = is_spreadsheet_ns(name.ns) ? classify(parent, name.local) : Tag::other;
        stack_.push_back(tag);
        switch (tag) {
        case Tag::row: begin_row(attributes); break;
        case Tag::cell: begin_cell(attributes); break;
        case Tag::value: collect_ = &value_; break;
        case Tag::inline_string: has_inline_ = true; break;
        case Tag::text: collect_ = &inline_; break;
        default: break;
        }
    }

    void end_element() override {
        const Tag tag = stack_.back();
        stack_.pop_back();
        switch (tag) {
        case Tag::value:
        case Tag::text: collect_ = nullptr; break;
        case Tag::cell: end_cell(); break;
        case Tag::sheet_data: finish(); break;  // what follows the cells holds no values
        default: break;
        }
    }

    void characters(std::string_view text) override {
        if (collect_ != nullptr) {
            collect_->append(text);
            charge_buffers();
        }
    }

private:
    [[noreturn]] static void fail_row(std::string_view cause, std::string_view number) {
        throw damaged(std::string(cause), "row r=\"" + std::string(number.substr(0, 32)) + "\"");
    }

    [[noreturn]] void fail_cell(std::string cause) const {
        throw damaged(std::move(cause), "cell " + cell_name(cell_row_, cell_column_));
    }

    void begin_row(const XmlAttributes& attributes) {
        if (const auto number = attributes.find("r")) {
            const auto row = parse_row_number(*number);
            if (!row) {
                fail_row("行号无效或超出 1 至 1048576 的范围", *number);
            }
            row_ = *row;
        } else if (has_row_) {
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

    void begin_cell(const XmlAttributes& attributes) {
        type_ = CellType::number;
        style_ = 0;
        has_inline_ = false;
        value_.clear();
        inline_.clear();

        std::string_view reference;
        std::string_view type;
        std::string_view style;
        attributes.for_each([&](const XmlName& name, std::string_view value) {
            if (!name.ns.empty()) {
                return;
            }
            if (name.local == "r") {
                reference = value;
            } else if (name.local == "t") {
                type = value;
            } else if (name.local == "s") {
                style = value;
            }
        });

        if (!reference.empty()) {
            const ParsedReference parsed = parse_cell_reference(reference);
            if (!parsed.position) {
                throw damaged(parsed.problem == ReferenceProblem::out_of_range ? "单元格引用超出 A1:XFD1048576 的范围"
                                                                               : "单元格引用无效",
                              "cell r=\"" + std::string(reference.substr(0, 32)) + "\"");
            }
            cell_row_ = parsed.position->row;
            cell_column_ = parsed.position->column;
        } else {
            if (next_column_ >= max_columns) {
                throw damaged("单元格超出 XFD 列的范围", "row " + std::to_string(row_ + 1));
            }
            cell_row_ = row_;
            cell_column_ = next_column_;
        }
        next_column_ = cell_column_ + 1;

        if (!type.empty() && !parse_cell_type(type, type_)) {
            fail_cell("未知的单元格类型 t=\"" + std::string(type.substr(0, 32)) + "\"");
        }
        std::uint64_t style_index = 0;
        if (!style.empty() && parse_unsigned(trimmed(style), style_index)) {
            style_ = style_index;
        }
    }

    void end_cell() {
        cell_text_.clear();
        const std::string_view value = trimmed(value_);
        switch (type_) {
        case CellType::number:
            if (!value.empty()) {
                double number = 0;
                if (!parse_double(value, number)) {
                    fail_cell("数值无效");
                }
                append_serial(cell_text_, number, context_.styles.format_of(style_), context_.date1904);
            }
            break;
        case CellType::shared_string:
            if (!value.empty()) {
                std::uint64_t index = 0;
                const auto text = parse_unsigned(value, index) ? context_.strings.at(index) : std::nullopt;
                if (!text) {
                    fail_cell("共享字符串索引无效");
                }
                table_.add_cell(cell_row_, cell_column_, *text);
                return;
            }
            break;
        case CellType::formula_string: append_unescaped(cell_text_, value_); break;
        case CellType::inline_string: append_unescaped(cell_text_, has_inline_ ? inline_ : value_); break;
        case CellType::boolean:
            if (value == "1" || value == "true") {
                append_bool(cell_text_, true);
            } else if (value == "0" || value == "false") {
                append_bool(cell_text_, false);
            } else if (!value.empty()) {
                fail_cell("逻辑值无效");
            }
            break;
        case CellType::error: cell_text_.append(value); break;
        case CellType::date:
            if (!value.empty() && !append_iso8601(cell_text_, value, context_.styles.format_of(style_))) {
                fail_cell("日期值无效");
            }
            break;
        }
        table_.add_cell(cell_row_, cell_column_, cell_text_);
    }

    // The cell buffers are reused, so only a cell larger than any before grows them.
    void charge_buffers() {
        const std::size_t held = value_.capacity() + inline_.capacity() + cell_text_.capacity();
        if (held > charged_) {
            budget_.charge(held - charged_);
            charged_ = held;
        }
    }

    const WorksheetContext& context_;
    TableBuilder& table_;
    MemoryBudget& budget_;
    std::vector<Tag> stack_;

    std::uint32_t row_ = 0;
    bool has_row_ = false;
    std::uint32_t next_column_ = 0;

    std::uint32_t cell_row_ = 0;
    std::uint32_t cell_column_ = 0;
    CellType type_ = CellType::number;
    std::uint64_t style_ = 0;
    bool has_inline_ = false;

    std::string value_;      // the text of <v>
    std::string inline_;     // the joined <t> texts of <is>
    std::string cell_text_;  // the rendered cell
    std::string* collect_ = nullptr;
    std::size_t charged_ = 0;
};

}  // namespace

void read_worksheet(const ZipArchive& archive, std::uint64_t entry, std::string_view part_name,
                    const WorksheetContext& context, TableBuilder& table, MemoryBudget& budget) {
    WorksheetHandler handler(context, table, budget);
    parse_part(archive, entry, part_name, handler);
}

}  // namespace workbook::xlsx

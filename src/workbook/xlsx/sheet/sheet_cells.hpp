// What the rows and cells of a worksheet mean, whichever parser found them: row
// and cell positions, cell types, and each cell rendered once into the table.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "workbook/memory_budget.hpp"
#include "workbook/read_progress.hpp"
#include "workbook/table.hpp"
#include "workbook/xlsx/sheet/shared_strings.hpp"
#include "workbook/xlsx/sheet/styles.hpp"

namespace workbook::xlsx {

struct WorksheetContext {
    const SharedStrings& strings;
    const CellStyles& styles;
    bool date1904 = false;
    ReadProgress* progress = nullptr;  // counts the part's bytes as they are read; null for no one
};

// The attributes of a cell's start tag that give the cell its meaning, collected
// here for every parser that reads one (the scanner's quick and general paths,
// the XML parser): each attribute in no namespace is offered with take(), which
// keeps r, t and s and passes over the others. Empty when absent.
struct CellAttributes {
    enum Which : std::uint8_t { reference, type, style, none };

    static Which which(std::string_view name) noexcept {
        if (name.size() == 1) {
            switch (name[0]) {
            case 'r': return reference;
            case 't': return type;
            case 's': return style;
            default: break;
            }
        }
        return none;
    }

    // Keeps the value of an attribute named `name` when it is one of them.
    void take(std::string_view name, std::string_view value) noexcept {
        const Which kind = which(name);
        if (kind != none) {
            values[kind] = value;
        }
    }

    std::array<std::string_view, 3> values{};  // by Which
};

// The attribute of a row's start tag that holds its number, for every parser.
inline constexpr std::string_view row_number_attribute = "r";

class SheetCells {
public:
    SheetCells(const WorksheetContext& context, TableBuilder& table, MemoryBudget& budget)
        : context_(context), table_(table), charge_(budget) {}

    // The row's "r" attribute, or nullptr when it has none.
    void begin_row(const std::string_view* number);
    void begin_cell(const CellAttributes& attributes);
    // The text of <v>, and the joined <t> texts of <is>, as the parser finds them.
    void append_value(std::string_view text) {
        value_.append(text);
        charge_buffers();
    }
    void append_inline(std::string_view text) {
        inline_.append(text);
        charge_buffers();
    }
    void mark_inline() noexcept { has_inline_ = true; }
    void end_cell() { end_cell(value_); }
    // Ends a cell whose <v> text is `value` and that has no inline string.
    void end_cell(std::string_view value);

private:
    enum class CellType : std::uint8_t { number, shared_string, formula_string, inline_string, boolean, error, date };

    static bool parse_cell_type(std::string_view text, CellType& type) noexcept;
    [[noreturn]] void fail_cell(std::string cause) const;
    void add_number(std::string_view value);
    void charge_buffers();

    WorksheetContext context_;
    TableBuilder& table_;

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
    BudgetCharge charge_;    // for the three buffers
};

}  // namespace workbook::xlsx

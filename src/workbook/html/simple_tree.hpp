// The tree that a browser builds from the simple markup of exports, followed
// without being built: the insertion modes for the head, the body and tables,
// the end tags that cells, rows and row groups imply, and formatting elements
// that close in order. It calls a DocumentVisitor as walk_document does over
// the parser's tree. Whatever needs more of tree construction (foster
// parenting, misnested formatting, an end tag a browser ignores, quirks it
// cannot tell...) leaves the page.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/html/html_document.hpp"
#include "workbook/html/simple_tokens.hpp"
#include "workbook/memory_budget.hpp"

namespace workbook::html {

class SimpleTree {
public:
    // Past this depth a page is left to the parser.
    static constexpr std::size_t max_depth = 256;

    // Without a visitor, the page is only proved: nothing is called.
    SimpleTree(DocumentVisitor* visitor, MemoryBudget& budget)
        : visitor_(visitor), budget_(budget), text_charge_(budget) {}

    // Throws LeftPage where the page leaves the subset, Error past the budget.
    void run(std::string_view utf8);

private:
    enum class Mode : std::uint8_t {
        initial,
        before_html,
        before_head,
        in_head,
        after_head,
        in_body,
        text,
        in_table,
        in_column_group,
        in_table_body,
        in_row,
        in_cell,
        after_body,
        after_after_body,
    };
    enum class Quirks : std::uint8_t { quirks, no_quirks, unknown };
    enum class Scope : std::uint8_t { usual, table };

    struct Open {
        Name name;
        bool listed;  // in the list of active formatting elements
    };

    // Each returns true when the token is to be processed again in the new mode.
    bool step(Token& token);
    bool before_body(Token& token);
    bool in_head(Token& token);
    bool in_body(Token& token);
    bool in_table(Token& token);
    bool in_column_group(Token& token);
    bool in_table_body(Token& token);
    bool in_row(Token& token);
    bool in_cell(Token& token);
    bool after_body(Token& token);

    // The space that starts a run of text, inserted or dropped; true when nothing is left.
    bool take_leading_space(Token& token, bool insert);
    bool in_head_element(const Token& token);
    void body_end_tag(const Token& token);
    void close_p();
    void close_cell();
    void close_formatting(const Token& token);
    void reset_mode();
    void pop_until(Name name, bool clearing = false);
    void clear_back_to(std::initializer_list<Name> names);
    bool in_scope(Name name, Scope scope) const;
    bool in_scope(std::initializer_list<Name> names, Scope scope) const;
    Name current() const { return stack_.back().name; }

    void insert(Name name, const Token& token);
    void insert_void(Name name, const Token& token);
    void push_formatting(const Token& token);
    void pop(bool clearing = false);
    void add_text(std::string_view text);
    void flush_text();
    void finish();
    [[noreturn]] void leave(std::string reason, const Token& token) const;

    DocumentVisitor* visitor_;
    MemoryBudget& budget_;
    std::vector<Open> stack_;
    std::vector<std::size_t> formatting_;  // positions in stack_, or `marker`
    Mode mode_ = Mode::initial;
    Mode original_mode_ = Mode::initial;
    Quirks quirks_ = Quirks::quirks;
    std::size_t skipping_ = 0;  // depth of the element whose content the visitor passes over; 0 for none
    bool has_text_ = false;
    std::string text_;
    BudgetCharge text_charge_;
    std::size_t offset_ = 0;  // of the token being processed
    bool done_ = false;
};

}  // namespace workbook::html

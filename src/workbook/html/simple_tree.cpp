/*
 * Builds the element tree of a page from SimpleTokenizer's tokens, using the insertion modes of
 * the HTML tree construction algorithm for the markup the tokenizer admits, and reports it to a
 * visitor as enter, text and leave calls. run pulls tokens and hands each to step, which
 * dispatches on mode_; a mode handler returns true when the same token must be processed again in
 * the mode it has just switched to. stack_ holds the open elements, formatting_ holds stack_
 * indexes of listed formatting elements with marker entries at cell boundaries, and text_ gathers
 * adjacent text until an element boundary or a comment flushes it. Any case the handlers do not
 * take throws LeftPage with the offending token's offset.
 */
#include "workbook/html/simple_tree.hpp"

#include <algorithm>
#include <limits>
#include <utility>

namespace workbook::html {

namespace {

// Entry in formatting_ that separates the formatting elements opened inside a cell from those
// outside; the largest size_t can never be a stack_ index, so it is not mistaken for one.
constexpr std::size_t marker = std::numeric_limits<std::size_t>::max();

// Collapses the known names into the coarser Tag the visitor sees: the three row groups share one
// tag, td and th share cell, script and style are both hidden, and html, head, body, inline and
// formatting elements all fall to other.
Tag tag_of(Name name) {
    switch (name) {
    case Name::table: return Tag::table;
    case Name::thead:
    case Name::tbody:
    case Name::tfoot: return Tag::row_group;
    case Name::tr: return Tag::tr;
    case Name::td:
    case Name::th: return Tag::cell;
    case Name::br: return Tag::br;
    case Name::script:
    case Name::style: return Tag::hidden;
    case Name::title: return Tag::title;
    case Name::div:
    case Name::p:
    case Name::center:
    case Name::h1:
    case Name::h2:
    case Name::h3:
    case Name::h4:
    case Name::h5:
    case Name::h6:
    case Name::hr: return Tag::block;
    default: return Tag::other;
    }
}

// Names kept in formatting_ while open; push_formatting and close_formatting take their start and
// end tags instead of a plain insert and pop.
bool is_formatting(Name name) {
    switch (name) {
    case Name::a:
    case Name::b:
    case Name::big:
    case Name::code:
    case Name::em:
    case Name::font:
    case Name::i:
    case Name::s:
    case Name::small:
    case Name::strike:
    case Name::strong:
    case Name::tt:
    case Name::u: return true;
    default: return false;
    }
}

// Relies on h1 to h6 being declared consecutively, in that order, in Name.
bool is_heading(Name name) {
    return name >= Name::h1 && name <= Name::h6;
}

bool one_of(Name name, std::initializer_list<Name> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Space as the tree builder sees it (a carriage return is gone by then).
bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f';
}

// Counts the space characters at the front of text, e.g. 3 for two spaces and a newline before
// "ab"; equals text.size() when the text is all space.
std::size_t leading_space(std::string_view text) {
    std::size_t n = 0;
    while (n < text.size() && is_space(text[n])) {
        ++n;
    }
    return n;
}

bool is_start(const Token& token, std::initializer_list<Name> names) {
    return token.kind == TokenKind::start_tag && one_of(token.name, names);
}

bool is_end(const Token& token, std::initializer_list<Name> names) {
    return token.kind == TokenKind::end_tag && one_of(token.name, names);
}

// Short name of a token for a LeftPage reason, e.g. "</td>" or "text".
std::string describe(const Token& token) {
    switch (token.kind) {
    case TokenKind::start_tag: return "<" + std::string(name_text(token.name)) + ">";
    case TokenKind::end_tag: return "</" + std::string(name_text(token.name)) + ">";
    case TokenKind::characters: return "text";
    case TokenKind::comment: return "comment";
    case TokenKind::doctype: return "doctype";
    case TokenKind::end_of_page: return "end of page";
    }
    return {};
}

}  // namespace

// Every tree-level rejection goes through here, so the reason names the token that caused it and
// the offset is that token's start.
void SimpleTree::leave(std::string reason, const Token& token) const {
    throw LeftPage{std::move(reason) + ": " + describe(token), token.offset};
}

void SimpleTree::run(std::string_view utf8) {
    // The tokenizer charges its decoded text to the same budget as this tree's own text buffer.
    SimpleTokenizer tokens(utf8, budget_);
    // done_ is set by finish, which the body, table and after-body modes call on the end-of-page
    // token.
    while (!done_) {
        Token token = tokens.next();
        // The end of the page gets the page length as its offset, so a LeftPage raised there
        // points just past the last byte.
        if (token.kind == TokenKind::end_of_page) {
            token.offset = utf8.size();
        }
        // Kept for pop, which can throw without a token at hand and reports this offset instead.
        offset_ = token.offset;
        // A handler returns true after switching mode when the token still needs processing in the
        // new mode, e.g. a td start in a table first implies tbody, then tr, and only then is
        // inserted.
        while (step(token)) {
        }
    }
}

bool SimpleTree::step(Token& token) {
    switch (mode_) {
    case Mode::initial:
    case Mode::before_html:
    case Mode::before_head:
    case Mode::after_head: return before_body(token);
    case Mode::in_head: return in_head(token);
    case Mode::in_body: return in_body(token);
    case Mode::text:
        // Text mode holds only the content of title, style or script, entered from
        // in_head_element.
        if (token.kind == TokenKind::characters) {
            add_text(token.text);
            return false;
        }
        // the element's end tag (the tokenizer gives no other), or the end of the page
        pop();
        // original_mode_ was saved when the element was inserted; only the end of the page is
        // reprocessed there, so that mode can close what remains, while the element's own end tag
        // is consumed.
        mode_ = original_mode_;
        return token.kind == TokenKind::end_of_page;
    case Mode::in_table: return in_table(token);
    case Mode::in_column_group: return in_column_group(token);
    case Mode::in_table_body: return in_table_body(token);
    case Mode::in_row: return in_row(token);
    case Mode::in_cell: return in_cell(token);
    case Mode::after_body:
    case Mode::after_after_body: return after_body(token);
    }
    return false;
}

// Before html, before head and after head: what they imply, and the doctype.
bool SimpleTree::before_body(Token& token) {
    switch (token.kind) {
    case TokenKind::characters:
        // space before the head is dropped
        if (take_leading_space(token, mode_ == Mode::after_head)) {
            return false;
        }
        break;
    // A comment adds no node, but it ends the current run of text, so text on its two sides
    // reaches the visitor as separate runs.
    case TokenKind::comment: flush_text(); return false;
    case TokenKind::doctype:
        if (mode_ != Mode::initial) {
            leave("doctype after the start", token);
        }
        // Only a doctype reading exactly <!DOCTYPE html> gives no-quirks; any other gives unknown,
        // under which in_body refuses a table inside an open paragraph.
        quirks_ = token.plain_doctype ? Quirks::no_quirks : Quirks::unknown;
        mode_ = Mode::before_html;
        return false;
    case TokenKind::start_tag:
        // In initial mode an html start tag falls through to the implied switch to before_html and
        // is reprocessed, landing here.
        if (token.name == Name::html && mode_ != Mode::initial) {
            if (mode_ != Mode::before_html) {
                leave("a second html element", token);
            }
            insert(Name::html, token);
            mode_ = Mode::before_head;
            return false;
        }
        if (token.name == Name::head && mode_ == Mode::before_head) {
            insert(Name::head, token);
            mode_ = Mode::in_head;
            return false;
        }
        if (token.name == Name::body && mode_ == Mode::after_head) {
            insert(Name::body, token);
            mode_ = Mode::in_body;
            return false;
        }
        // These would have to go back into the head that is already closed, which this code does
        // not do, so the page leaves.
        if (mode_ == Mode::after_head && one_of(token.name, {Name::base, Name::link, Name::meta, Name::script,
                                                             Name::style, Name::title, Name::head})) {
            leave("head element after the head", token);
        }
        break;
    case TokenKind::end_tag:
        // Before the body only head, body, html and br end tags imply missing elements; in initial
        // mode any end tag first moves to before_html and is checked there when reprocessed.
        if (mode_ != Mode::initial && !one_of(token.name, {Name::head, Name::body, Name::html, Name::br})) {
            leave("end tag before the body", token);
        }
        if (mode_ == Mode::after_head && token.name == Name::head) {
            leave("end tag before the body", token);
        }
        break;
    case TokenKind::end_of_page: break;
    }
    // Anything not consumed above implies the next missing element and is reprocessed, e.g. text
    // "x" in initial mode passes through before_html, before_head, in_head and after_head,
    // creating html, head and body before it becomes text.
    switch (mode_) {
    case Mode::initial: mode_ = Mode::before_html; break;  // no doctype: quirks
    case Mode::before_html:
        insert(Name::html, token);
        mode_ = Mode::before_head;
        break;
    case Mode::before_head:
        insert(Name::head, token);
        mode_ = Mode::in_head;
        break;
    default:
        insert(Name::body, token);
        mode_ = Mode::in_body;
        break;
    }
    return true;
}

bool SimpleTree::in_head(Token& token) {
    switch (token.kind) {
    case TokenKind::characters:
        // Space in the head is kept as text; the rest of the token closes the head and is
        // reprocessed after it.
        if (take_leading_space(token, true)) {
            return false;
        }
        break;
    case TokenKind::comment: flush_text(); return false;
    case TokenKind::doctype: leave("doctype in the head", token);
    case TokenKind::start_tag:
        if (in_head_element(token)) {
            return false;
        }
        if (token.name == Name::html || token.name == Name::head) {
            leave("a second start tag", token);
        }
        break;
    case TokenKind::end_tag:
        if (token.name == Name::head) {
            pop();
            mode_ = Mode::after_head;
            return false;
        }
        // </body>, </html> and </br> close the head implicitly and are reprocessed; any other end
        // tag here leaves.
        if (!one_of(token.name, {Name::body, Name::html, Name::br})) {
            leave("end tag in the head", token);
        }
        break;
    case TokenKind::end_of_page: break;
    }
    // Whatever the head cannot hold closes it, and the token is reprocessed in after_head, where
    // it normally implies body.
    pop();
    mode_ = Mode::after_head;
    return true;
}

// meta, link and base are void; title, style and script take their text.
bool SimpleTree::in_head_element(const Token& token) {
    if (is_start(token, {Name::meta, Name::link, Name::base})) {
        insert_void(token.name, token);
        return true;
    }
    if (is_start(token, {Name::title, Name::style, Name::script})) {
        insert(token.name, token);
        // Saved so step can return to the calling mode when the element's end tag or the end of
        // the page arrives; for script or style in a table this is in_table.
        original_mode_ = mode_;
        mode_ = Mode::text;
        return true;
    }
    return false;
}

bool SimpleTree::in_body(Token& token) {
    switch (token.kind) {
    // Characters are only gathered here; insert, pop or a comment later flush them to the visitor
    // as one run.
    case TokenKind::characters: add_text(token.text); return false;
    case TokenKind::comment: flush_text(); return false;
    case TokenKind::doctype: leave("doctype in the body", token);
    // The end of the page closes every open element, listed formatting ones included, and ends
    // run.
    case TokenKind::end_of_page: finish(); return false;
    case TokenKind::end_tag: body_end_tag(token); return false;
    case TokenKind::start_tag: break;
    }
    // A head element in the body is inserted where it stands rather than moved into the head.
    if (in_head_element(token)) {
        return false;
    }
    const Name name = token.name;
    switch (name) {
    case Name::div:
    case Name::p:
    case Name::center:
        // A block start closes an open paragraph only when the p is in usual scope, so a p outside
        // the table around a cell stays open.
        if (in_scope(Name::p, Scope::usual)) {
            close_p();
        }
        insert(name, token);
        return false;
    case Name::h1:
    case Name::h2:
    case Name::h3:
    case Name::h4:
    case Name::h5:
    case Name::h6:
        if (in_scope(Name::p, Scope::usual)) {
            close_p();
        }
        // A heading that is the current element would have to be closed by the new one; the page
        // leaves instead.
        if (is_heading(current())) {
            leave("heading in a heading", token);
        }
        insert(name, token);
        return false;
    case Name::hr:
        if (in_scope(Name::p, Scope::usual)) {
            close_p();
        }
        insert_void(name, token);
        return false;
    case Name::br:
    case Name::img: insert_void(name, token); return false;
    case Name::table:
        // The paragraph around a table is closed only under no-quirks; under any other known value
        // of quirks_ it stays open and the table nests in it.
        if (in_scope(Name::p, Scope::usual)) {
            if (quirks_ == Quirks::unknown) {
                leave("table in a paragraph under an unknown doctype", token);
            }
            if (quirks_ == Quirks::no_quirks) {
                close_p();
            }
        }
        insert(name, token);
        mode_ = Mode::in_table;
        return false;
    case Name::span:
    case Name::sup:
    case Name::sub:
    case Name::label: insert(name, token); return false;
    default:
        // Formatting elements are checked and listed; every other start tag has no handling in the
        // body and leaves.
        if (is_formatting(name)) {
            push_formatting(token);
            return false;
        }
        leave("start tag out of place", token);
    }
}

void SimpleTree::body_end_tag(const Token& token) {
    const Name name = token.name;
    switch (name) {
    case Name::body:
    case Name::html:
        // </body> and </html> pop nothing; the elements stay open until finish, and only the mode
        // moves past the body.
        if (!in_scope(Name::body, Scope::usual)) {
            leave("end of a body not open", token);
        }
        mode_ = name == Name::body ? Mode::after_body : Mode::after_after_body;
        return;
    case Name::div:
    case Name::center:
        if (!in_scope(name, Scope::usual)) {
            leave("end tag of an element not open", token);
        }
        // pop_until pops without clearing, so a listed formatting element still open inside the
        // div makes the page leave instead of being closed silently.
        pop_until(name);
        return;
    case Name::p:
        if (!in_scope(Name::p, Scope::usual)) {
            leave("end tag of an element not open", token);
        }
        close_p();
        return;
    case Name::h1:
    case Name::h2:
    case Name::h3:
    case Name::h4:
    case Name::h5:
    case Name::h6: {
        // Any open heading matches, e.g. </h2> closes an open h3; open p elements on top are
        // popped first, then everything down to and including the nearest heading.
        if (!in_scope({Name::h1, Name::h2, Name::h3, Name::h4, Name::h5, Name::h6}, Scope::usual)) {
            leave("end tag of an element not open", token);
        }
        while (current() == Name::p) {
            pop();
        }
        for (;;) {
            const Name popped = current();
            pop();
            if (is_heading(popped)) {
                return;
            }
        }
    }
    case Name::span:
    case Name::sup:
    case Name::sub:
    case Name::label:
        // These must be closed by their own end tag as the last open element; any other order
        // leaves.
        if (current() != name) {
            leave("end tag of an element that is not the last open", token);
        }
        pop();
        return;
    default:
        if (is_formatting(name)) {
            close_formatting(token);
            return;
        }
        leave("end tag out of place", token);
    }
}

bool SimpleTree::in_table(Token& token) {
    switch (token.kind) {
    case TokenKind::characters:
        // Only space is taken in table structure, and only while the current element is a table
        // part; any other text leaves.
        if (!one_of(current(), {Name::table, Name::tbody, Name::tfoot, Name::thead, Name::tr}) ||
            leading_space(token.text) != token.text.size()) {
            leave("text in a table outside its cells", token);
        }
        add_text(token.text);
        return false;
    case TokenKind::comment: flush_text(); return false;
    case TokenKind::doctype: leave("doctype in a table", token);
    case TokenKind::end_of_page: finish(); return false;
    case TokenKind::start_tag:
        switch (token.name) {
        case Name::colgroup:
            // Pops whatever sits above the table before the new table part goes in.
            clear_back_to({Name::table, Name::html});
            insert(token.name, token);
            mode_ = Mode::in_column_group;
            return false;
        case Name::col:
            clear_back_to({Name::table, Name::html});
            // A col without its colgroup implies one, and the col is reprocessed inside it.
            insert(Name::colgroup, token);
            mode_ = Mode::in_column_group;
            return true;
        case Name::tbody:
        case Name::tfoot:
        case Name::thead:
            clear_back_to({Name::table, Name::html});
            insert(token.name, token);
            mode_ = Mode::in_table_body;
            return false;
        case Name::td:
        case Name::th:
        case Name::tr:
            clear_back_to({Name::table, Name::html});
            // A row or cell without its row group implies tbody; the token is reprocessed, so a
            // bare td implies a tr as well.
            insert(Name::tbody, token);
            mode_ = Mode::in_table_body;
            return true;
        case Name::style:
        // Script and style inside a table are taken as head elements; text mode then returns to
        // in_table.
        case Name::script: in_head_element(token); return false;
        default: leave("element in a table outside its cells", token);
        }
    case TokenKind::end_tag:
        // Only </table> is handled in this mode, and only with a table in table scope; after
        // popping it, reset_mode picks the mode from what is now open.
        if (token.name != Name::table || !in_scope(Name::table, Scope::table)) {
            leave("end tag in a table outside its cells", token);
        }
        pop_until(Name::table);
        reset_mode();
        return false;
    }
    return false;
}

bool SimpleTree::in_column_group(Token& token) {
    switch (token.kind) {
    case TokenKind::characters:
        if (leading_space(token.text) != token.text.size()) {
            leave("text in a column group", token);
        }
        add_text(token.text);
        return false;
    case TokenKind::comment: flush_text(); return false;
    case TokenKind::doctype: leave("doctype in a table", token);
    case TokenKind::end_of_page: finish(); return false;
    case TokenKind::start_tag:
        if (token.name == Name::col) {
            insert_void(Name::col, token);
            return false;
        }
        if (token.name == Name::html) {
            leave("html in a column group", token);
        }
        break;
    case TokenKind::end_tag:
        if (token.name == Name::colgroup && current() == Name::colgroup) {
            pop();
            mode_ = Mode::in_table;
            return false;
        }
        if (token.name == Name::col || token.name == Name::colgroup) {
            leave("end tag in a column group", token);
        }
        break;
    }
    // Any other token ends the column group implicitly and is reprocessed in in_table; for that
    // the colgroup must be the current element.
    if (current() != Name::colgroup) {
        leave("column group not the last open", token);
    }
    pop();
    mode_ = Mode::in_table;
    return true;
}

bool SimpleTree::in_table_body(Token& token) {
    // Elements that clear_back_to stops at within a row group; html ends the popping when no row
    // group is open.
    const std::initializer_list<Name> context{Name::tbody, Name::tfoot, Name::thead, Name::html};
    if (is_start(token, {Name::tr})) {
        clear_back_to(context);
        insert(Name::tr, token);
        mode_ = Mode::in_row;
        return false;
    }
    if (is_start(token, {Name::td, Name::th})) {
        clear_back_to(context);
        insert(Name::tr, token);
        mode_ = Mode::in_row;
        return true;
    }
    if (is_end(token, {Name::tbody, Name::tfoot, Name::thead})) {
        if (!in_scope(token.name, Scope::table)) {
            leave("end of a row group not open", token);
        }
        clear_back_to(context);
        pop();
        mode_ = Mode::in_table;
        return false;
    }
    // These start new table structure or end the table, so the open row group closes first and the
    // token is reprocessed in in_table.
    if (is_start(token, {Name::col, Name::colgroup, Name::tbody, Name::tfoot, Name::thead}) ||
        is_end(token, {Name::table})) {
        if (!in_scope({Name::tbody, Name::thead, Name::tfoot}, Scope::table)) {
            leave("row group not open", token);
        }
        clear_back_to(context);
        pop();
        mode_ = Mode::in_table;
        return true;
    }
    if (is_end(token, {Name::body, Name::col, Name::colgroup, Name::html, Name::td, Name::th, Name::tr})) {
        leave("end tag ignored in a row group", token);
    }
    // Everything else is handled as in the table itself.
    return in_table(token);
}

bool SimpleTree::in_row(Token& token) {
    const std::initializer_list<Name> context{Name::tr, Name::html};
    if (is_start(token, {Name::td, Name::th})) {
        clear_back_to(context);
        insert(token.name, token);
        mode_ = Mode::in_cell;
        // The marker fences the cell's formatting elements off from those opened before the table,
        // so push_formatting counts only inside the cell and closing the cell drops back to it.
        formatting_.push_back(marker);
        return false;
    }
    if (is_end(token, {Name::tr})) {
        if (!in_scope(Name::tr, Scope::table)) {
            leave("end of a row not open", token);
        }
        clear_back_to(context);
        pop();
        mode_ = Mode::in_table_body;
        return false;
    }
    if (is_start(token, {Name::col, Name::colgroup, Name::tbody, Name::tfoot, Name::thead, Name::tr}) ||
        is_end(token, {Name::table, Name::tbody, Name::tfoot, Name::thead})) {
        // An end tag of a row group must name one open in table scope; for </table> only the open
        // row is checked here.
        if (token.kind == TokenKind::end_tag && token.name != Name::table && !in_scope(token.name, Scope::table)) {
            leave("end of a row group not open", token);
        }
        if (!in_scope(Name::tr, Scope::table)) {
            leave("row not open", token);
        }
        clear_back_to(context);
        pop();
        mode_ = Mode::in_table_body;
        return true;
    }
    if (is_end(token, {Name::body, Name::col, Name::colgroup, Name::html, Name::td, Name::th})) {
        leave("end tag ignored in a row", token);
    }
    return in_table(token);
}

bool SimpleTree::in_cell(Token& token) {
    if (is_end(token, {Name::td, Name::th})) {
        if (!in_scope(token.name, Scope::table)) {
            leave("end of a cell not open", token);
        }
        // Open paragraphs close implicitly; the rest down to the cell is popped with clearing, so
        // formatting elements left open in the cell are closed without leaving the page.
        while (current() == Name::p) {
            pop();
        }
        pop_until(token.name, true);
        // Every formatting_ entry made inside the cell is dropped, and then the cell's marker.
        while (formatting_.back() != marker) {
            formatting_.pop_back();
        }
        formatting_.pop_back();
        mode_ = Mode::in_row;
        return false;
    }
    if (is_start(token,
                 {Name::col, Name::colgroup, Name::tbody, Name::td, Name::tfoot, Name::th, Name::thead, Name::tr})) {
        // A new cell, row or row group closes the current cell first and is reprocessed in in_row.
        if (!in_scope({Name::td, Name::th}, Scope::table)) {
            leave("cell not open", token);
        }
        close_cell();
        return true;
    }
    if (is_end(token, {Name::body, Name::col, Name::colgroup, Name::html})) {
        leave("end tag ignored in a cell", token);
    }
    if (is_end(token, {Name::table, Name::tbody, Name::tfoot, Name::thead, Name::tr})) {
        if (!in_scope(token.name, Scope::table)) {
            leave("end tag of an element not open", token);
        }
        close_cell();
        return true;
    }
    // All other tokens are handled as in the body, so the cell holds the same content a body can.
    return in_body(token);
}

bool SimpleTree::after_body(Token& token) {
    switch (token.kind) {
    case TokenKind::characters:
        if (take_leading_space(token, true)) {  // as in the body
            return false;
        }
        break;
    case TokenKind::comment: flush_text(); return false;
    case TokenKind::doctype: leave("doctype after the body", token);
    case TokenKind::end_of_page: finish(); return false;
    case TokenKind::start_tag:
        if (token.name == Name::html) {
            leave("html after the body", token);
        }
        break;
    case TokenKind::end_tag:
        if (token.name == Name::html) {
            mode_ = Mode::after_after_body;
            return false;
        }
        break;
    }
    // Anything but space, comments and </html> after the body returns to in_body and is
    // reprocessed there; the body is still on the stack, since </body> popped nothing.
    mode_ = Mode::in_body;
    return true;
}

// Splits off the leading space of a characters token, passing it to add_text only when insert is
// set, and moves the token past it, e.g. two spaces before "ab" leave "ab" at offset + 2; returns
// true when nothing but space was there.
bool SimpleTree::take_leading_space(Token& token, bool insert) {
    const std::size_t space = leading_space(token.text);
    if (insert) {
        add_text(token.text.substr(0, space));
    }
    token.text.remove_prefix(space);
    token.offset += space;
    return token.text.empty();
}

// Pops down to the nearest p without clearing, so a listed formatting element inside the paragraph
// makes pop throw; callers check first that a p is in scope.
void SimpleTree::close_p() {
    pop_until(Name::p);
}

// Callers have checked that a td or th is in table scope; the elements above it are popped with
// clearing, then the cell's formatting entries down to and including its marker.
void SimpleTree::close_cell() {
    while (current() == Name::p) {
        pop();
    }
    for (;;) {
        const Name popped = current();
        pop(true);
        if (popped == Name::td || popped == Name::th) {
            break;
        }
    }
    while (formatting_.back() != marker) {
        formatting_.pop_back();
    }
    formatting_.pop_back();
    mode_ = Mode::in_row;
}

// The one case of the adoption agency taken here: the element is the last open.
void SimpleTree::close_formatting(const Token& token) {
    if (current() != token.name || !stack_.back().listed) {
        leave("formatting element closed out of order", token);
    }
    // clearing is passed because the element is listed, which pop would otherwise refuse.
    pop(true);
    formatting_.pop_back();
}

void SimpleTree::push_formatting(const Token& token) {
    std::size_t same = 0;
    // Walks the listed elements from the newest back to the nearest marker, or to the start
    // outside cells; an a inside an open a leaves, and the rest are counted by name.
    for (auto entry = formatting_.rbegin(); entry != formatting_.rend() && *entry != marker; ++entry) {
        const Name name = stack_[*entry].name;
        if (name == Name::a && token.name == Name::a) {
            leave("link in a link", token);
        }
        same += name == token.name ? 1 : 0;
    }
    // E.g. a fourth <b> while three listed b elements are open since the last marker leaves the
    // page.
    if (same >= 3) {
        leave("more than three formatting elements alike", token);
    }
    insert(token.name, token);
    // Marked listed so pop refuses to close it implicitly; its stack_ index goes into formatting_.
    stack_.back().listed = true;
    formatting_.push_back(stack_.size() - 1);
}

// Chooses the mode from the innermost open element that fixes one, walking stack_ from the top; a
// td or th at the very bottom is passed over, and if nothing matches the mode is kept. E.g. after
// </table> inside a cell, the td now on top gives in_cell.
void SimpleTree::reset_mode() {
    for (std::size_t at = stack_.size(); at-- > 0;) {
        const bool last = at == 0;
        switch (stack_[at].name) {
        case Name::td:
        case Name::th:
            if (!last) {
                mode_ = Mode::in_cell;
                return;
            }
            break;
        case Name::tr: mode_ = Mode::in_row; return;
        case Name::tbody:
        case Name::thead:
        case Name::tfoot: mode_ = Mode::in_table_body; return;
        case Name::colgroup: mode_ = Mode::in_column_group; return;
        case Name::table: mode_ = Mode::in_table; return;
        case Name::body: mode_ = Mode::in_body; return;
        case Name::html: mode_ = Mode::after_head; return;
        default: break;
        }
    }
}

// Pops through the nearest open element named name, inclusive; callers make sure one is open, e.g.
// with in_scope, and clearing is passed to each pop.
void SimpleTree::pop_until(Name name, bool clearing) {
    for (;;) {
        const Name popped = current();
        pop(clearing);
        if (popped == name) {
            return;
        }
    }
}

// Pops without clearing until the current element is one of names; each caller's list includes
// html, which sits at the bottom once inserted.
void SimpleTree::clear_back_to(std::initializer_list<Name> names) {
    while (!one_of(current(), names)) {
        pop();
    }
}

bool SimpleTree::in_scope(Name name, Scope scope) const {
    return in_scope({name}, scope);
}

// Searches open elements from the newest down for any of names, stopping at html or table, and in
// usual scope also at td and th. A match is tested before the boundary, so a table is found in
// table scope. E.g. with p, table, tbody, tr, td open, in_scope(p, usual) stops at td and is
// false.
bool SimpleTree::in_scope(std::initializer_list<Name> names, Scope scope) const {
    for (std::size_t at = stack_.size(); at-- > 0;) {
        const Name name = stack_[at].name;
        if (one_of(name, names)) {
            return true;
        }
        const bool boundary = scope == Scope::table ? one_of(name, {Name::html, Name::table})
                                                    : one_of(name, {Name::html, Name::table, Name::td, Name::th});
        if (boundary) {
            return false;
        }
    }
    return false;
}

void SimpleTree::insert(Name name, const Token& token) {
    // Text gathered so far comes before the new element, so it is delivered first.
    flush_text();
    // max_depth caps stack_; the page leaves rather than nest deeper.
    if (stack_.size() >= max_depth) {
        leave("nesting deeper than " + std::to_string(max_depth), token);
    }
    stack_.push_back({name, false});
    // Without a visitor, or inside a refused element, the stack is still kept so the modes work,
    // but nothing is reported.
    if (visitor_ == nullptr || skipping_ != 0) {
        return;
    }
    Element element;
    element.tag = tag_of(name);
    element.offset = token.offset;
    // Only cells carry colspan and rowspan; they are the start tag's decoded views from the
    // tokenizer.
    if (element.tag == Tag::cell) {
        element.colspan = token.colspan;
        element.rowspan = token.rowspan;
    }
    // A visitor that refuses an element sets skipping_ to that element's depth; nothing more is
    // reported until pop takes the stack below it, e.g. refused at size 4, reporting resumes once
    // the size drops to 3.
    if (!visitor_->enter(element)) {
        skipping_ = stack_.size();
    }
}

// Void elements are entered and left at once, so the visitor sees an enter directly followed by
// its leave.
void SimpleTree::insert_void(Name name, const Token& token) {
    insert(name, token);
    pop();
}

void SimpleTree::pop(bool clearing) {
    flush_text();
    const Open top = stack_.back();
    // A listed formatting element leaves the stack only through close_formatting, a cell close or
    // finish, which all pass clearing; any other implied close throws at the current token's
    // offset.
    if (top.listed && !clearing) {
        throw LeftPage{"formatting element " + std::string(name_text(top.name)) + " closed by another element",
                       offset_};
    }
    stack_.pop_back();
    if (visitor_ == nullptr) {
        return;
    }
    // The refused element gets no leave call, although its enter was made.
    if (skipping_ != 0) {
        if (skipping_ == stack_.size() + 1) {
            skipping_ = 0;
        }
        return;
    }
    visitor_->leave(tag_of(top.name));
}

void SimpleTree::add_text(std::string_view text) {
    if (text.empty()) {
        return;
    }
    // has_text_ is set even when the text is not kept, so the next boundary still resets it
    // through flush_text.
    has_text_ = true;
    if (visitor_ == nullptr || skipping_ != 0) {
        return;
    }
    text_.append(text);
    // The budget is charged with the buffer's capacity rather than its length, and only reset when
    // the capacity differs from the charge.
    if (text_.capacity() != text_charge_.bytes()) {
        text_charge_.set(text_.capacity());
    }
}

// Delivers everything gathered since the last boundary as one text call, so several characters
// tokens with nothing between them arrive together.
void SimpleTree::flush_text() {
    if (!has_text_) {
        return;
    }
    has_text_ = false;
    if (visitor_ != nullptr && skipping_ == 0) {
        visitor_->text(text_);
    }
    text_.clear();
}

// Pops every open element with clearing, so listed formatting elements still open close without
// leaving the page, and ends run's loop.
void SimpleTree::finish() {
    flush_text();
    while (!stack_.empty()) {
        pop(true);
    }
    done_ = true;
}

}  // namespace workbook::html

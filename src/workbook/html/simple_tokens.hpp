// The tokens of the markup that exports are written in, read as a browser's
// tokenizer reads them, without the parser. Anything outside that markup (a tag
// it does not know, a character reference it cannot prove, CDATA, NUL, a page cut
// inside a tag...) leaves the page, with the reason and where.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "workbook/memory_budget.hpp"

namespace workbook::html {

// The page was left to the parser: why, and at which byte.
struct LeftPage {
    std::string reason;
    std::size_t offset = 0;
};

// The elements that the simple reading knows; every other leaves the page.
enum class Name : std::uint8_t {
    html,
    head,
    body,
    title,
    meta,
    link,
    base,
    style,
    script,
    table,
    thead,
    tbody,
    tfoot,
    tr,
    td,
    th,
    col,
    colgroup,
    div,
    p,
    center,
    h1,
    h2,
    h3,
    h4,
    h5,
    h6,
    hr,
    br,
    img,
    span,
    sup,
    sub,
    label,
    a,
    b,
    big,
    code,
    em,
    font,
    i,
    s,
    small,
    strike,
    strong,
    tt,
    u,
};

enum class TokenKind : std::uint8_t {
    start_tag,
    end_tag,
    characters,
    comment,
    doctype,
    end_of_page,
};

struct Token {
    TokenKind kind = TokenKind::end_of_page;
    Name name = Name::html;
    std::size_t offset = 0;    // of the token in the page
    std::string_view text;     // characters: decoded; valid until the next token
    std::string_view colspan;  // of a start tag, as decoded
    std::string_view rowspan;
    bool plain_doctype = false;  // <!DOCTYPE html>, nothing more
};

class SimpleTokenizer {
public:
    // The decoded text of a token is charged to `budget`.
    SimpleTokenizer(std::string_view utf8, MemoryBudget& budget) : page_(utf8), text_charge_(budget) {}

    // Throws LeftPage on markup outside the subset.
    Token next();

private:
    enum class Content : std::uint8_t { data, rcdata, rawtext, script };

    Token start_of_markup();
    Token tag(bool end);
    void attributes(Token& token, bool end);
    std::string_view attribute_value(std::size_t begin, std::size_t end, std::string& out);
    Token raw_content();
    Token characters();
    void character_reference(std::size_t& at, std::string& out);
    Token text_token(std::size_t offset);
    [[noreturn]] void leave(std::string reason, std::size_t offset) const;

    std::string_view page_;
    std::size_t at_ = 0;
    Content content_ = Content::data;
    Name raw_name_ = Name::html;    // of the element whose raw content is read
    bool raw_end_pending_ = false;  // its end tag is the next token
    std::size_t raw_end_at_ = 0;
    std::string text_;
    BudgetCharge text_charge_;
    std::string colspan_;
    std::string rowspan_;
};

std::string_view name_text(Name name);

}  // namespace workbook::html

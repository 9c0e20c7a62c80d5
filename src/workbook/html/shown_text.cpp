/*
 * Builds a cell's shown text from text runs, <br>s and block edges. Whitespace and block edges are
 * kept as pending flags and written only when the next non-space content arrives, so leading and
 * trailing whitespace never reach out_.
 */
#include "workbook/html/shown_text.hpp"

#include <utility>

namespace workbook::html {

namespace {

bool is_space(unsigned char c) noexcept {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// The length of the whitespace at `at` (U+00A0 is two bytes), or 0.
std::size_t space_at(std::string_view text, std::size_t at) noexcept {
    const auto c = static_cast<unsigned char>(text[at]);
    if (is_space(c)) {
        return 1;
    }
    // U+00A0 is C2 A0 in UTF-8; a C2 as the last byte is not whitespace.
    return c == 0xC2 && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) == 0xA0 ? 2 : 0;
}

}  // namespace

void ShownText::before_content() {
    // A pending block edge outweighs pending whitespace, and neither is written at the start of a
    // line, so a space after a <br> is dropped.
    const bool at_line_start = out_.empty() || out_.back() == '\n';
    if (block_ && !at_line_start) {
        out_ += '\n';
    } else if (space_ && !at_line_start) {
        out_ += ' ';
    }
    space_ = false;
    block_ = false;
    ends_in_break_ = false;
}

void ShownText::text(std::string_view utf8) {
    std::size_t at = 0;
    while (at < utf8.size()) {
        if (const std::size_t space = space_at(utf8, at); space != 0) {
            space_ = true;
            at += space;
            continue;
        }
        // A run is cut at the first whitespace, so "a", a space, a no-break space and "b" give "a
        // b".
        std::size_t end = at + 1;
        while (end < utf8.size() && space_at(utf8, end) == 0) {
            ++end;
        }
        before_content();
        out_.append(utf8.substr(at, end - at));
        at = end;
    }
}

void ShownText::line_break() {
    // Written at once, even at a line's start, so two <br>s make an empty line.
    out_ += '\n';
    space_ = false;
    block_ = false;
    ends_in_break_ = true;
}

void ShownText::add_block(std::string_view shown) {
    if (shown.empty()) {
        return;
    }
    // Set before, so the block starts its own line, and after, so the content that follows does
    // too.
    block_ = true;
    before_content();
    out_.append(shown);
    block_ = true;
}

std::string ShownText::take() {
    // A <br> that ends a cell opens no line of its own on the page.
    if (ends_in_break_) {
        // Only one '\n' goes: "a<br><br>" gives "a\n".
        out_.pop_back();
    }
    space_ = false;
    block_ = false;
    ends_in_break_ = false;
    return std::exchange(out_, {});
}

}  // namespace workbook::html

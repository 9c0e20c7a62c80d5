/*
 * Measures how deep a page's elements nest by scanning tags, without parsing. A stack holds the
 * names of open elements and a map counts each name on it; start tags push unless void or closed
 * by a sibling, and an end tag pops down to its nearest open element, or is ignored when none is
 * open. Comments, "<!" and "<?" declarations and the content of raw-text elements are passed over
 * so markup inside them is never counted. The scan throws as soon as the stack grows past
 * max_nesting.
 */
#include "workbook/html/nesting_check.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "workbook/error.hpp"

namespace workbook::html {

namespace {

// Everything but '>', '/' and whitespace counts, so "<br/>" yields "br" and "<div>" yields "div".
bool is_name_char(char c) noexcept {
    return c != '>' && c != '/' && c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f';
}

bool is_letter(char c) noexcept {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool among(std::string_view name, std::span<const std::string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Elements that open nothing that stays open: void ones and those whose next sibling closes them.
constexpr std::array<std::string_view, 35> not_counted = {
    "area",  "base",  "br",       "col",     "embed", "hr", "img", "input", "link", "meta",   "param",    "source",
    "track", "wbr",   "td",       "th",      "tr",    "p",  "li",  "dt",    "dd",   "option", "optgroup", "thead",
    "tbody", "tfoot", "colgroup", "caption", "rb",    "rt", "rp",  "html",  "head", "body",   "frame"};
// Elements whose content is text up to their end tag.
constexpr std::array<std::string_view, 9> raw_text = {"script", "style",   "textarea", "title",    "xmp",
                                                      "iframe", "noembed", "noframes", "plaintext"};

// `at` is left on the first byte after the name, where tag_end carries on.
std::string lower_name(std::string_view text, std::size_t& at) {
    std::string name;
    while (at < text.size() && is_name_char(text[at])) {
        const char c = text[at++];
        name += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return name;
}

// Past the '>' that ends a tag, over quoted attribute values.
std::size_t tag_end(std::string_view text, std::size_t at) {
    // A '>' inside a quoted value ends nothing; an unclosed quote or tag runs to the end of the
    // text.
    char quote = 0;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (quote != 0) {
            if (c == quote) {
                quote = 0;
            }
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return at + 1;
        }
    }
    return text.size();
}

// Only the text is folded, so `needle` must be lower case; `from` past the end finds nothing.
std::size_t find_folded(std::string_view text, std::string_view needle, std::size_t from) {
    const auto it = std::search(text.begin() + static_cast<std::ptrdiff_t>(std::min(from, text.size())), text.end(),
                                needle.begin(), needle.end(), [](char a, char b) {
                                    return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
                                });
    return it == text.end() ? std::string_view::npos : static_cast<std::size_t>(it - text.begin());
}

}  // namespace

void check_nesting(std::string_view utf8) {
    std::vector<std::string> open;
    // The count tells in one lookup whether an end tag has an open element to close, so stray end
    // tags never empty the stack.
    std::unordered_map<std::string, std::size_t> open_count;
    std::size_t at = utf8.find('<');
    while (at != std::string_view::npos && at + 1 < utf8.size()) {
        const char next = utf8[at + 1];
        // An unclosed comment hides the rest of the page.
        if (utf8.compare(at, 4, "<!--") == 0) {
            const std::size_t end = utf8.find("-->", at + 4);
            at = end == std::string_view::npos ? utf8.size() : end + 3;
        } else if (next == '!' || next == '?') {
            at = tag_end(utf8, at);
        } else if (next == '/' && at + 2 < utf8.size() && is_letter(utf8[at + 2])) {
            std::size_t name_at = at + 2;
            const std::string name = lower_name(utf8, name_at);
            if (const auto found = open_count.find(name); found != open_count.end() && found->second > 0) {
                // Pops through elements left open, so in "<div><span></div>" the span closes with
                // the div.
                while (!open.empty()) {
                    const std::string last = std::move(open.back());
                    open.pop_back();
                    --open_count[last];
                    if (last == name) {
                        break;
                    }
                }
            }
            at = tag_end(utf8, name_at);
        } else if (is_letter(next)) {
            std::size_t name_at = at + 1;
            std::string name = lower_name(utf8, name_at);
            at = tag_end(utf8, name_at);
            // `at` stops on the '<' of the end tag, which the next pass reads as an end tag with
            // no open match, as raw-text elements are never pushed. Without an end tag the rest of
            // the page is skipped.
            if (among(name, raw_text)) {
                const std::size_t end = find_folded(utf8, "</" + name, at);
                at = end == std::string_view::npos ? utf8.size() : end;
            } else if (!among(name, not_counted)) {
                ++open_count[name];
                open.push_back(std::move(name));
                // The 1001st open element throws, once max_nesting is 1000.
                if (open.size() > max_nesting) {
                    throw Error(ErrorKind::damaged,
                                "网页中的元素嵌套超过 " + std::to_string(max_nesting) + " 层，无法按网页读取");
                }
            }
        } else {
            // A '<' that starts no tag, as in "a < b", is passed by one byte.
            ++at;
        }
        at = utf8.find('<', at);
    }
}

}  // namespace workbook::html

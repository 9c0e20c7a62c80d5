/*
 * Picks a page's encoding and decodes it to UTF-8. decode_page tries in turn a byte order mark
 * (which it removes), the label from outside the page, a <meta> declaration found by
 * declared_encoding, and lastly UTF-8 when the bytes are valid UTF-8, GB18030 otherwise.
 * declared_encoding scans only the first meta_search_size bytes, skipping comments and reading
 * other tags' attributes so a quoted '>' cannot mislead it, and returns the first <meta> whose
 * label is known.
 */
#include "workbook/html/page_encoding.hpp"

#include <algorithm>
#include <cctype>

namespace workbook::html {

namespace {

bool is_space(char c) noexcept {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

char lower(char c) noexcept {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// `prefix` must be lower case, and `at` at most text.size().
bool starts_with_folded(std::string_view text, std::size_t at, std::string_view prefix) noexcept {
    if (text.size() - at < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (lower(text[at + i]) != prefix[i]) {
            return false;
        }
    }
    return true;
}

// An empty name marks the end of the tag.
struct Attribute {
    std::string name;  // lower case; empty at the tag's end
    std::string_view value;
};

// The next attribute of a tag from `at`, moving `at` past it, as the byte-stream prescan reads them.
Attribute next_attribute(std::string_view text, std::size_t& at) {
    // Spaces and '/' between attributes are passed over. At '>' an empty attribute is returned
    // with `at` still on the '>', which the caller steps over.
    while (at < text.size() && (is_space(text[at]) || text[at] == '/')) {
        ++at;
    }
    if (at >= text.size() || text[at] == '>') {
        return {};
    }
    Attribute attribute;
    while (at < text.size() && text[at] != '=' && text[at] != '>' && text[at] != '/' && !is_space(text[at])) {
        attribute.name += lower(text[at++]);
    }
    while (at < text.size() && is_space(text[at])) {
        ++at;
    }
    // An attribute without '=' has an empty value.
    if (at >= text.size() || text[at] != '=') {
        return attribute;
    }
    ++at;
    while (at < text.size() && is_space(text[at])) {
        ++at;
    }
    if (at < text.size() && (text[at] == '"' || text[at] == '\'')) {
        const char quote = text[at++];
        const std::size_t end = std::min(text.find(quote, at), text.size());
        attribute.value = text.substr(at, end - at);
        at = end + 1;
        return attribute;
    }
    const std::size_t start = at;
    while (at < text.size() && !is_space(text[at]) && text[at] != '>') {
        ++at;
    }
    attribute.value = text.substr(start, at - start);
    return attribute;
}

// The charset in a Content-Type value: "text/html; charset=gbk".
std::string_view charset_in_content(std::string_view content) {
    // Looks for "charset" in any case anywhere in the value; one not followed by '=' is passed and
    // the search goes on. Example: "text/html; charset=gbk" gives "gbk"; an unclosed quote gives
    // an empty view.
    for (std::size_t at = 0; at + 7 <= content.size(); ++at) {
        if (!starts_with_folded(content, at, "charset")) {
            continue;
        }
        std::size_t value = at + 7;
        while (value < content.size() && is_space(content[value])) {
            ++value;
        }
        if (value >= content.size() || content[value] != '=') {
            continue;
        }
        ++value;
        while (value < content.size() && is_space(content[value])) {
            ++value;
        }
        if (value < content.size() && (content[value] == '"' || content[value] == '\'')) {
            const char quote = content[value++];
            const std::size_t end = content.find(quote, value);
            return end == std::string_view::npos ? std::string_view() : content.substr(value, end - value);
        }
        std::size_t end = value;
        while (end < content.size() && !is_space(content[end]) && content[end] != ';') {
            ++end;
        }
        return content.substr(value, end - value);
    }
    return {};
}

// A <meta> tag's declaration, from just past its name.
std::optional<TextEncoding> meta_encoding(std::string_view text, std::size_t& at) {
    // The first charset and the first content are kept, while the last http-equiv decides
    // content_type; a charset attribute wins over a content one. An unknown label leaves the
    // optional empty, so the caller keeps scanning.
    std::string_view charset;
    std::string_view content;
    bool content_type = false;
    for (Attribute attribute = next_attribute(text, at); !attribute.name.empty();
         attribute = next_attribute(text, at)) {
        if (attribute.name == "charset" && charset.empty()) {
            charset = attribute.value;
        } else if (attribute.name == "content" && content.empty()) {
            content = attribute.value;
        } else if (attribute.name == "http-equiv") {
            std::string value(attribute.value);
            std::transform(value.begin(), value.end(), value.begin(), lower);
            content_type = value == "content-type";
        }
    }
    std::optional<TextEncoding> encoding;
    if (!charset.empty()) {
        encoding = encoding_for_label(charset);
    } else if (content_type) {
        encoding = encoding_for_label(charset_in_content(content));
    }
    // A page that these bytes could be read from is no UTF-16 page.
    if (encoding == TextEncoding::utf16le || encoding == TextEncoding::utf16be) {
        encoding = TextEncoding::utf8;
    }
    return encoding;
}

}  // namespace

std::optional<TextEncoding> declared_encoding(std::string_view page) {
    // Declarations later in the page than this are never seen.
    const std::string_view text = page.substr(0, std::min(page.size(), meta_search_size));
    std::size_t at = 0;
    while (at < text.size()) {
        // The search for "-->" starts two bytes in, so "<!-->" is a whole comment.
        if (text.compare(at, 4, "<!--") == 0) {
            const std::size_t end = text.find("-->", at + 2);
            at = end == std::string_view::npos ? text.size() : end + 3;
        } else if (starts_with_folded(text, at, "<meta") && at + 5 < text.size() &&
                   (is_space(text[at + 5]) || text[at + 5] == '/')) {
            // `at` is left on the tag's '>', which the last branch then passes by one byte when no
            // encoding was found.
            at += 5;
            if (const std::optional<TextEncoding> encoding = meta_encoding(text, at)) {
                return encoding;
            }
        } else if (text[at] == '<' && at + 1 < text.size() &&
                   (std::isalpha(static_cast<unsigned char>(text[at + 1])) != 0 ||
                    (text[at + 1] == '/' && at + 2 < text.size() &&
                     std::isalpha(static_cast<unsigned char>(text[at + 2])) != 0))) {
            // Another tag: its attributes are passed over, so that a '>' in a quoted value ends nothing.
            while (at < text.size() && !is_space(text[at]) && text[at] != '>') {
                // The tag's name is passed first; its attributes follow.
                ++at;
            }
            while (!next_attribute(text, at).name.empty()) {
            }
            // Steps over the '>' that next_attribute stopped on.
            ++at;
        } else if (text[at] == '<' && at + 1 < text.size() &&
                   (text[at + 1] == '!' || text[at + 1] == '/' || text[at + 1] == '?')) {
            // "<!", "<?" and "</" not followed by a letter end at the next '>', quotes not
            // regarded.
            const std::size_t end = text.find('>', at);
            at = end == std::string_view::npos ? text.size() : end + 1;
        } else {
            ++at;
        }
    }
    return std::nullopt;
}

// `transport` is a label from outside the page, such as an MHTML part's charset, or empty. A MHTML
// part labelled "gb2312" is read as such even when its meta says UTF-8, while a byte order mark
// wins over both.
DecodedPage decode_page(std::string_view bytes, std::string_view transport) {
    TextEncoding encoding = TextEncoding::utf8;
    if (const std::optional<ByteOrderMark> bom = detect_bom(bytes)) {
        bytes.remove_prefix(bom->length);
        encoding = bom->encoding;
    } else if (const std::optional<TextEncoding> outside = encoding_for_label(transport)) {
        encoding = *outside;
    } else if (const std::optional<TextEncoding> declared = declared_encoding(bytes)) {
        encoding = *declared;
    } else {
        // Validity is checked over the whole page, so one stray byte anywhere sends it to GB18030.
        encoding = is_valid_utf8(bytes) ? TextEncoding::utf8 : TextEncoding::gb18030;
    }
    return {decode_text(bytes, encoding), encoding};
}

}  // namespace workbook::html

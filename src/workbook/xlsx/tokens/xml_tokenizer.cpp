/*
 * Supplies the bytes a fast scan reads, and reads the prolog, a start tag's attributes, attribute
 * values and the root's namespace declarations. ScanInput holds a window of size_ bytes at base_,
 * with position_ the next byte to scan; fill() keeps the bytes from at() and adds more, by
 * borrowing the read-ahead's next buffer or by moving them into its own buffer, which grow()
 * enlarges against the memory budget. read_attribute and read_tag_rest return nullptr when the
 * window ends inside their token, so the caller fills and reads the token again from its start.
 */
#include "workbook/xlsx/tokens/xml_tokenizer.hpp"

#include <algorithm>
#include <cstring>

#include "workbook/cell_text.hpp"
#include "workbook/xlsx/package/ooxml_names.hpp"

namespace workbook::xlsx {

using lexer::is_space;
using lexer::unhandled;

namespace {

// 256 KiB: the largest first buffer, and the least a buffer grows to when it takes over bytes from
// the read-ahead.
constexpr std::size_t initial_buffer = std::size_t{256} << 10U;
// A token larger than this is left to the XML parser: it streams long texts,
// and it refuses what passes its own limits.
constexpr std::size_t max_buffer = std::size_t{16} << 20U;

// <?xml version="1.0" encoding="UTF-8" standalone="yes"?>, read in the first
// buffer; anything else there is left to the XML parser.
void read_declaration(ScanInput& input) {
    // The caller has seen "<?xml" and a white space byte; stepping five leaves p on that space,
    // which the first pseudo-attribute needs before its name.
    const char* p = input.at() + 5;
    const char* e = input.end();
    // An absent optional pseudo-attribute puts p back and returns a view with null data, which
    // tells it apart from a present but empty value.
    const auto pseudo_attribute = [&](std::string_view name, bool required) -> std::string_view {
        const char* start = p;
        while (p < e && is_space(*p)) {
            ++p;
        }
        if (e - p < static_cast<std::ptrdiff_t>(name.size()) || std::string_view(p, name.size()) != name ||
            p == start) {
            if (required) {
                unhandled(xml::LeftReason::prolog);
            }
            p = start;
            return {};
        }
        p += name.size();
        while (p < e && is_space(*p)) {
            ++p;
        }
        if (p == e || *p != '=') {
            unhandled(xml::LeftReason::prolog);
        }
        ++p;
        while (p < e && is_space(*p)) {
            ++p;
        }
        if (p == e || (*p != '"' && *p != '\'')) {
            unhandled(xml::LeftReason::prolog);
        }
        const char quote = *p++;
        const char* value = p;
        while (p < e && *p != quote) {
            ++p;
        }
        if (p == e) {
            unhandled(xml::LeftReason::prolog);
        }
        return {value, static_cast<std::size_t>(p++ - value)};
    };
    // The order is fixed: version, then encoding, then standalone; any other order leaves bytes
    // that fail the "?>" check.
    if (pseudo_attribute("version", true) != "1.0") {
        unhandled(xml::LeftReason::prolog);
    }
    const std::string_view encoding = pseudo_attribute("encoding", false);
    // Any other spelling, such as "Utf-8", is left to the XML parser.
    if (encoding.data() != nullptr && encoding != "UTF-8" && encoding != "utf-8") {
        unhandled(xml::LeftReason::prolog);
    }
    const std::string_view standalone = pseudo_attribute("standalone", false);
    if (standalone.data() != nullptr && standalone != "yes" && standalone != "no") {
        unhandled(xml::LeftReason::prolog);
    }
    while (p < e && is_space(*p)) {
        ++p;
    }
    if (e - p < 2 || p[0] != '?' || p[1] != '>') {
        unhandled(xml::LeftReason::prolog);
    }
    input.move_to(p + 2);
}

// From the first byte of a name: fills `out` and returns the byte after the closing quote, or
// nullptr when the window ends inside the attribute.
const char* read_attribute(const char* p, const char* e, Attribute& out, lexer::Simd simd) {
    const char* q = lexer::scan_name(p, e);
    if (q == nullptr) {
        return nullptr;
    }
    out.name = std::string_view(p, static_cast<std::size_t>(q - p));
    while (q < e && is_space(*q)) {
        ++q;
    }
    if (q == e) {
        return nullptr;
    }
    if (*q != '=') {
        unhandled(xml::LeftReason::attribute);
    }
    ++q;
    while (q < e && is_space(*q)) {
        ++q;
    }
    if (q == e) {
        return nullptr;
    }
    if (*q != '"' && *q != '\'') {
        unhandled(xml::LeftReason::attribute);
    }
    const char quote = *q++;
    const char* value = q;
    // Cleared at the first line character or reference, so that value_of can hand back the raw
    // bytes while it stays true.
    out.plain = true;
    for (;;) {
        q = lexer::find_value_stop(q, e, quote, simd);
        if (q == e) {
            return nullptr;
        }
        if (*q == quote) {
            break;
        }
        // '<' and control characters other than tab, line feed and carriage return may not stand
        // in a value; references are only checked here and decoded later by value_of.
        switch (lexer::attribute_class(*q)) {
        case lexer::plain:
        case lexer::bracket: ++q; break;
        case lexer::markup:
        case lexer::forbidden: unhandled(xml::LeftReason::text);
        case lexer::line:
            out.plain = false;
            ++q;
            break;
        case lexer::reference: {
            char32_t ignored = 0;
            q = lexer::scan_reference(q, e, ignored);
            if (q == nullptr) {
                return nullptr;
            }
            out.plain = false;
            break;
        }
        case lexer::multibyte:
            q = lexer::skip_utf8(q, e);
            if (q == nullptr) {
                return nullptr;
            }
            break;
        }
    }
    out.raw = std::string_view(value, static_cast<std::size_t>(q - value));
    return q + 1;
}

}  // namespace

ScanInput::ScanInput(const ReadPart& read, MemoryBudget& budget, std::uint64_t expected_size)
    : read_(&read), charge_(budget) {
    // A byte more than the part, so that the read that finds its end needs no larger buffer.
    constexpr std::size_t smallest_buffer = 4096;
    // A 1000-byte part gives 1001, raised to 4096; a part of unknown size, the default all-ones
    // value, gets 256 KiB.
    const std::uint64_t wanted = expected_size < initial_buffer ? expected_size + 1 : initial_buffer;
    grow(static_cast<std::size_t>(std::max<std::uint64_t>(wanted, smallest_buffer)));
    // grow resets base_ only when it already pointed into buffer_, so the first buffer is set
    // here.
    base_ = buffer_.data();
}

// The read-ahead's buffers hold the bytes: a buffer of its own only for a token
// longer than their headroom, allocated when one comes.
ScanInput::ScanInput(ReadAhead& ahead, MemoryBudget& budget) : ahead_(&ahead), charge_(budget) {}

void ScanInput::grow(std::size_t capacity) {
    if (capacity > max_buffer) {
        unhandled(xml::LeftReason::large);
    }
    // Decided before the resize, which may move the bytes; a borrowed base_ is left alone. Only
    // the increase is charged, as each caller passes a larger capacity.
    const bool own = base_ == buffer_.data();
    charge_.add(capacity - buffer_.size());
    buffer_.resize(capacity);
    if (own) {
        base_ = buffer_.data();
    }
}

// The bytes are the read-ahead's own buffers where they can be; a token longer
// than their headroom is gathered in the input's buffer.
bool ScanInput::fill() {
    if (eof_) {
        return false;
    }
    const std::span<const char> kept(at(), size_ - position_);
    // Borrowing: passed_ grows by the scanned bytes and position_ goes to 0, so the new window
    // begins where at() stood and offset() still counts from the part's start.
    if (ahead_ != nullptr && kept.size() <= ReadAhead::headroom) {
        const std::span<const char> next = ahead_->borrow(kept);
        if (next.empty()) {
            eof_ = true;
            return false;
        }
        base_ = next.data();
        size_ = next.size();
        passed_ += position_;
        position_ = 0;
        return true;
    }
    // Kept bytes too long for the headroom move from the borrowed window into the input's own
    // buffer, which doubles until it holds them with room left: 300 KiB kept grows an empty buffer
    // to 256 KiB, then 512 KiB.
    if (base_ != buffer_.data()) {
        while (buffer_.size() <= kept.size()) {
            grow(std::max(buffer_.size() * 2, initial_buffer));
        }
        std::memcpy(buffer_.data(), kept.data(), kept.size());
        base_ = buffer_.data();
    } else if (position_ > 0) {
        // Own buffer: the kept bytes slide to its front; the ranges may overlap, hence memmove.
        std::memmove(buffer_.data(), kept.data(), kept.size());
    }
    size_ = kept.size();
    passed_ += position_;
    position_ = 0;
    // A full window is one token not yet ended: the buffer doubles, up to the limit that grow
    // enforces.
    if (size_ == buffer_.size()) {
        grow(buffer_.size() * 2);
    }
    const std::span<char> room(buffer_.data() + size_, buffer_.size() - size_);
    const std::size_t count = ahead_ != nullptr ? ahead_->read(room) : (*read_)(room);
    if (count == 0) {
        eof_ = true;
        return false;
    }
    size_ += count;
    return true;
}

void read_prolog(ScanInput& input) {
    constexpr std::size_t enough_for_a_declaration = 512;
    // At least 512 bytes, or the whole part when shorter, so the declaration lies in the window;
    // read_declaration never calls fill.
    while (input.size() < enough_for_a_declaration && input.fill()) {
    }
    if (input.size() >= 3 && std::memcmp(input.data(), "\xEF\xBB\xBF", 3) == 0) {
        input.move_to(input.data() + 3);
    }
    const auto left = static_cast<std::size_t>(input.end() - input.at());
    // Without white space after "<?xml", as in another processing instruction, the "<?" is left to
    // the tokenizer's step, which refuses it.
    if (left >= 6 && std::memcmp(input.at(), "<?xml", 5) == 0 && is_space(input.at()[5])) {
        read_declaration(input);
    }
}

const char* read_tag_rest(const char* q, const char* e, StartTag& tag, lexer::Simd simd) {
    for (;;) {
        // q == spaced means no white space before this attribute, as in <c r="A1"s="2">, which is
        // refused below.
        const char* spaced = q;
        while (q < e && is_space(*q)) {
            ++q;
        }
        if (q == e) {
            return nullptr;
        }
        if (*q == '>') {
            return q + 1;
        }
        if (*q == '/') {
            // A '/' that ends the window may still be followed by '>': nullptr, and the tag is
            // read again with more bytes.
            if (q + 1 == e) {
                return nullptr;
            }
            if (q[1] != '>') {
                unhandled(xml::LeftReason::attribute);
            }
            tag.empty = true;
            return q + 2;
        }
        if (q == spaced || tag.count == max_attributes) {
            unhandled(xml::LeftReason::attribute);  // attributes run together, or very many of them
        }
        q = read_attribute(q, e, tag.attributes[tag.count], simd);
        if (q == nullptr) {
            return nullptr;
        }
        const std::string_view name = tag.attributes[tag.count].name;
        for (std::size_t i = 0; i < tag.count; ++i) {
            if (tag.attributes[i].name == name) {
                unhandled(xml::LeftReason::attribute);  // a duplicate attribute
            }
        }
        ++tag.count;
    }
}

// The raw bytes were checked by read_attribute, so each reference here is whole. "a\r\nb" gives "a
// b" and "&lt;x" gives "<x"; a result held in scratch lasts until scratch changes.
std::string_view value_of(const Attribute& attribute, std::string& scratch) {
    if (attribute.plain) {
        return attribute.raw;
    }
    scratch.clear();
    const char* p = attribute.raw.data();
    const char* e = p + attribute.raw.size();
    while (p < e) {
        if (*p == '&') {
            char32_t value = 0;
            p = lexer::scan_reference(p, e, value);
            append_code_point(scratch, value);
        } else if (*p == '\r') {
            scratch.push_back(' ');
            p += p + 1 < e && p[1] == '\n' ? 2 : 1;
        } else if (*p == '\t' || *p == '\n') {
            scratch.push_back(' ');
            ++p;
        } else {
            scratch.push_back(*p++);
        }
    }
    return scratch;
}

void declare_root_namespaces(const StartTag& root, RootNamespaces& names) {
    bool in_namespace = false;
    std::string scratch;
    // Two passes: declarations are gathered first, since an attribute may use a prefix that a
    // later attribute declares.
    for (const Attribute& attribute : root.list()) {
        if (attribute.name == "xmlns") {
            in_namespace = is_spreadsheet_ns(value_of(attribute, scratch));
        } else if (attribute.name.starts_with("xmlns:")) {
            const std::string_view prefix = attribute.name.substr(6);
            // Copied, because the next value_of overwrites scratch.
            const std::string uri(value_of(attribute, scratch));
            // The odd cases of namespace declarations are the XML parser's to judge.
            if (uri.empty() || prefix.starts_with("xml") || prefix.find(':') != std::string_view::npos ||
                is_spreadsheet_ns(uri) || uri == "http://www.w3.org/XML/1998/namespace" ||
                uri == "http://www.w3.org/2000/xmlns/") {
                unhandled(xml::LeftReason::namespaces);
            }
            for (const std::string& other : names.uris) {
                if (other == uri) {
                    unhandled(xml::LeftReason::namespaces);  // two prefixes for one namespace could hide a duplicate
                                                             // attribute
                }
            }
            names.prefixes.emplace_back(prefix);
            names.uris.push_back(uri);
        }
    }
    if (!in_namespace) {
        unhandled(xml::LeftReason::structure);  // a root in another namespace
    }
    for (const Attribute& attribute : root.list()) {
        if (!is_namespace_declaration(attribute.name)) {
            check_prefix(names, attribute.name, true);
        }
    }
}

}  // namespace workbook::xlsx

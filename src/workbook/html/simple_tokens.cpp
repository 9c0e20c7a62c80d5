/*
 * Tokenizes a page for the fast reading. It follows the HTML tokenizer's states only for the
 * markup that exports use and throws LeftPage through leave for anything else: an unknown tag or
 * named reference, an unusual comment or doctype, or a tag cut by the end of the page. next()
 * returns one token at a time: character runs with references decoded and line breaks normalized,
 * comments, doctypes, start and end tags with a cell's colspan and rowspan, and the raw content of
 * title, style and script, followed by a synthesized end tag. Text is built in the reused text_
 * buffer, whose capacity is charged to the budget.
 */
#include "workbook/html/simple_tokens.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace workbook::html {

namespace {

struct NamedTag {
    std::string_view text;
    Name name;
};

// Sorted by text, for a binary search.
constexpr std::array<NamedTag, 47> tag_names{{
    {"a", Name::a},           {"b", Name::b},
    {"base", Name::base},     {"big", Name::big},
    {"body", Name::body},     {"br", Name::br},
    {"center", Name::center}, {"code", Name::code},
    {"col", Name::col},       {"colgroup", Name::colgroup},
    {"div", Name::div},       {"em", Name::em},
    {"font", Name::font},     {"h1", Name::h1},
    {"h2", Name::h2},         {"h3", Name::h3},
    {"h4", Name::h4},         {"h5", Name::h5},
    {"h6", Name::h6},         {"head", Name::head},
    {"hr", Name::hr},         {"html", Name::html},
    {"i", Name::i},           {"img", Name::img},
    {"label", Name::label},   {"link", Name::link},
    {"meta", Name::meta},     {"p", Name::p},
    {"s", Name::s},           {"script", Name::script},
    {"small", Name::small},   {"span", Name::span},
    {"strike", Name::strike}, {"strong", Name::strong},
    {"style", Name::style},   {"sub", Name::sub},
    {"sup", Name::sup},       {"table", Name::table},
    {"tbody", Name::tbody},   {"td", Name::td},
    {"tfoot", Name::tfoot},   {"th", Name::th},
    {"thead", Name::thead},   {"title", Name::title},
    {"tr", Name::tr},         {"tt", Name::tt},
    {"u", Name::u},
}};

// The named references that a browser also takes without their ';'. A name that
// starts with one of them and has no ';' of its own leaves the page, so that no
// other named reference needs to be known.
constexpr std::array<std::string_view, 106> legacy_references{
    "AElig",  "AMP",    "Aacute", "Acirc",  "Agrave", "Aring",  "Atilde", "Auml",   "COPY",   "Ccedil", "ETH",
    "Eacute", "Ecirc",  "Egrave", "Euml",   "GT",     "Iacute", "Icirc",  "Igrave", "Iuml",   "LT",     "Ntilde",
    "Oacute", "Ocirc",  "Ograve", "Oslash", "Otilde", "Ouml",   "QUOT",   "REG",    "THORN",  "Uacute", "Ucirc",
    "Ugrave", "Uuml",   "Yacute", "aacute", "acirc",  "acute",  "aelig",  "agrave", "amp",    "aring",  "atilde",
    "auml",   "brvbar", "ccedil", "cedil",  "cent",   "copy",   "curren", "deg",    "divide", "eacute", "ecirc",
    "egrave", "eth",    "euml",   "frac12", "frac14", "frac34", "gt",     "iacute", "icirc",  "iexcl",  "igrave",
    "iquest", "iuml",   "laquo",  "lt",     "macr",   "micro",  "middot", "nbsp",   "not",    "ntilde", "oacute",
    "ocirc",  "ograve", "ordf",   "ordm",   "oslash", "otilde", "ouml",   "para",   "plusmn", "pound",  "quot",
    "raquo",  "reg",    "sect",   "shy",    "sup1",   "sup2",   "sup3",   "szlig",  "thorn",  "times",  "uacute",
    "ucirc",  "ugrave", "uml",    "uuml",   "yacute", "yen",    "yuml",
};

// A named reference and the UTF-8 text it decodes to.
struct Reference {
    std::string_view name;
    std::string_view utf8;
};

// The named references decoded here; any other with its ';' leaves the page.
constexpr std::array<Reference, 6> known_references{{
    {"amp", "&"},
    {"apos", "'"},
    {"gt", ">"},
    {"lt", "<"},
    {"nbsp", "\xC2\xA0"},
    {"quot", "\""},
}};

constexpr bool is_alpha(char c) noexcept {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
constexpr bool is_digit(char c) noexcept {
    return c >= '0' && c <= '9';
}
constexpr bool is_alnum(char c) noexcept {
    return is_alpha(c) || is_digit(c);
}
// A carriage return is a line feed to the tokenizer.
constexpr bool is_space(char c) noexcept {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}
// ASCII only; other bytes, including those of multibyte UTF-8, pass unchanged.
constexpr char lower(char c) noexcept {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only text is lowered, so lower_name must be given in lower case: ("DocType", "doctype") is equal
// but ("doctype", "DocType") is not.
bool equal_ignoring_case(std::string_view text, std::string_view lower_name) noexcept {
    return text.size() == lower_name.size() &&
           std::equal(text.begin(), text.end(), lower_name.begin(), [](char a, char b) { return lower(a) == b; });
}

// -1 marks a byte that is not a hex digit; it ends the digits of a reference.
int hex_value(char c) noexcept {
    if (is_digit(c)) {
        return c - '0';
    }
    const char l = lower(c);
    return l >= 'a' && l <= 'f' ? l - 'a' + 10 : -1;
}

// Code points that a numeric reference gives unchanged and without a parse error
// that a parser might treat in its own way.
constexpr bool plain_code_point(std::uint32_t value) noexcept {
    // Left out are NUL and the controls but tab and line feed (CR and form feed too), 0x7F to
    // 0x9F, surrogates, 0xFDD0 to 0xFDEF, and code points ending in FFFE or FFFF; e.g. &#13; and
    // &#x80; leave the page.
    return value == 0x09 || value == 0x0A || (value >= 0x20 && value <= 0x7E) || (value >= 0xA0 && value <= 0xD7FF) ||
           (value >= 0xE000 && value <= 0xFDCF) ||
           (value >= 0xFDF0 && value <= 0x10FFFF && (value & 0xFFFEU) != 0xFFFEU);
}

// The only caller passes values already checked by plain_code_point, so four bytes suffice and
// each result is valid UTF-8.
void append_utf8(std::string& out, std::uint32_t value) {
    if (value < 0x80) {
        out += static_cast<char>(value);
    } else if (value < 0x800) {
        out += static_cast<char>(0xC0 | (value >> 6));
        out += static_cast<char>(0x80 | (value & 0x3F));
    } else if (value < 0x10000) {
        out += static_cast<char>(0xE0 | (value >> 12));
        out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (value & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (value >> 18));
        out += static_cast<char>(0x80 | ((value >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (value & 0x3F));
    }
}

// Appends `raw` with its line breaks as the tokenizer sees them (CR LF and CR are LF).
void append_lines(std::string& out, std::string_view raw) {
    std::size_t at = 0;
    while (at < raw.size()) {
        const std::size_t cr = raw.find('\r', at);
        if (cr == std::string_view::npos) {
            out.append(raw.substr(at));
            return;
        }
        out.append(raw.substr(at, cr - at));
        out += '\n';
        // A CR LF pair is taken as one break: a, CR, LF, b, CR, c becomes a, LF, b, LF, c.
        at = cr + (cr + 1 < raw.size() && raw[cr + 1] == '\n' ? 2 : 1);
    }
}

// Needs tag_names sorted by text; a name out of order would not be found, and its tag would leave
// the page.
std::optional<Name> lookup(std::string_view lower_name) {
    const auto* found = std::lower_bound(tag_names.begin(), tag_names.end(), lower_name,
                                         [](const NamedTag& tag, std::string_view text) { return tag.text < text; });
    if (found == tag_names.end() || found->text != lower_name) {
        return std::nullopt;
    }
    return found->name;
}

}  // namespace

// Linear search; returns an empty view for a name not in tag_names.
std::string_view name_text(Name name) {
    for (const NamedTag& tag : tag_names) {
        if (tag.name == name) {
            return tag.text;
        }
    }
    return {};
}

// Never returns, since it always throws; the code after each call relies on that, e.g. known is
// dereferenced only when it was found.
void SimpleTokenizer::leave(std::string reason, std::size_t offset) const {
    throw LeftPage{std::move(reason), offset};
}

Token SimpleTokenizer::next() {
    // The end tag of title, style or script found by raw_content comes on the call after its
    // content, with content_ back to data.
    if (raw_end_pending_) {
        raw_end_pending_ = false;
        content_ = Content::data;
        Token token;
        token.kind = TokenKind::end_tag;
        token.name = raw_name_;
        token.offset = raw_end_at_;
        return token;
    }
    // Inside title, style or script, everything up to the matching end tag is one raw token.
    if (content_ != Content::data) {
        return raw_content();
    }
    if (at_ >= page_.size()) {
        return Token{};
    }
    // A '<' starts markup only before '!', '/', '?' or a letter; otherwise it is text, and so is a
    // '<' as the last byte.
    if (page_[at_] == '<' && at_ + 1 < page_.size()) {
        const char after = page_[at_ + 1];
        if (after == '!' || after == '/' || after == '?' || is_alpha(after)) {
            return start_of_markup();
        }
    }
    return characters();
}

Token SimpleTokenizer::characters() {
    // The bytes that end a plain run of text.
    static constexpr auto stops = [] {
        std::array<bool, 256> table{};
        table[static_cast<unsigned char>('<')] = true;
        table[static_cast<unsigned char>('&')] = true;
        table[static_cast<unsigned char>('\r')] = true;
        return table;
    }();
    // text_ is reused between tokens, so its buffer grows once rather than per token.
    text_.clear();
    const std::size_t start = at_;
    const std::size_t size = page_.size();
    while (at_ < size) {
        std::size_t run = at_;
        while (run < size && !stops[static_cast<unsigned char>(page_[run])]) {
            ++run;
        }
        text_.append(page_.substr(at_, run - at_));
        at_ = run;
        if (at_ == size) {
            break;
        }
        const char c = page_[at_];
        if (c == '&') {
            // Decodes the reference into text_ and moves at_ past it; a '&' that starts no
            // reference is kept as text.
            character_reference(at_, text_);
        } else if (c == '\r') {
            text_ += '\n';
            // A CR or a CR LF pair becomes one LF.
            at_ += at_ + 1 < size && page_[at_ + 1] == '\n' ? 2 : 1;
        } else {
            if (at_ + 1 < size) {
                const char after = page_[at_ + 1];
                if (after == '!' || after == '/' || after == '?' || is_alpha(after)) {
                    // A '<' that opens markup ends this run; the markup becomes the next token.
                    break;
                }
            }
            text_ += '<';  // no tag: the '<' is text
            ++at_;
        }
    }
    return text_token(start);
}

Token SimpleTokenizer::text_token(std::size_t offset) {
    // The budget is charged for the buffer's capacity, not its length, and only when the capacity
    // changed, so most tokens need no update.
    if (text_.capacity() != text_charge_.bytes()) {
        text_charge_.set(text_.capacity());
    }
    Token token;
    token.kind = TokenKind::characters;
    token.offset = offset;
    token.text = text_;
    return token;
}

// Decodes the reference at `at` into out and moves `at` past it, or leaves the page for any
// reference whose decoding here could differ from a browser's.
void SimpleTokenizer::character_reference(std::size_t& at, std::string& out) {
    const std::size_t start = at;
    const std::size_t size = page_.size();
    std::size_t p = at + 1;
    if (p < size && page_[p] == '#') {
        ++p;
        const bool hex = p < size && lower(page_[p]) == 'x';
        if (hex) {
            ++p;
        }
        std::uint32_t value = 0;
        std::size_t digits = 0;
        for (; p < size; ++p) {
            const int digit = hex ? hex_value(page_[p]) : (is_digit(page_[p]) ? page_[p] - '0' : -1);
            if (digit < 0) {
                break;
            }
            value = value * (hex ? 16U : 10U) + static_cast<std::uint32_t>(digit);
            // Checked after each digit, so value never exceeds 0x10FFFF before the next multiply
            // and cannot overflow 32 bits; &#x110000; leaves.
            if (value > 0x10FFFF) {
                leave("numeric character reference", start);
            }
            ++digits;
        }
        // Only the plain form is decoded: &#65; gives A, while &#65 without ';', &#; and &#0;
        // leave.
        if (digits == 0 || p >= size || page_[p] != ';' || !plain_code_point(value)) {
            leave("numeric character reference", start);
        }
        append_utf8(out, value);
        at = p + 1;
        return;
    }
    std::size_t end = p;
    while (end < size && is_alnum(page_[end])) {
        ++end;
    }
    const std::string_view name = page_.substr(p, end - p);
    if (!name.empty()) {
        // With ';', only the six known names are decoded: &amp; gives &, and &copy; leaves.
        if (end < size && page_[end] == ';') {
            const auto* known = std::find_if(known_references.begin(), known_references.end(),
                                             [&](const Reference& reference) { return reference.name == name; });
            if (known == known_references.end()) {
                leave("character reference &" + std::string(name) + ";", start);
            }
            out.append(known->utf8);
            at = end + 1;
            return;
        }
        // Without ';', a name that begins with a legacy one, such as &copy2 or &amp alone, leaves;
        // &x=1 has no legacy prefix and stays text.
        for (const std::string_view legacy : legacy_references) {
            if (name.starts_with(legacy)) {
                leave("character reference &" + std::string(name), start);
            }
        }
    }
    out += '&';  // no reference: the '&' is text
    // at stops just after '&', so the caller reads the name again as plain text.
    at = p;
}

Token SimpleTokenizer::start_of_markup() {
    const std::size_t start = at_;
    const std::string_view rest = page_.substr(at_);
    Token token;
    token.offset = start;
    if (rest.starts_with("<!--")) {
        std::size_t p = at_ + 4;
        // <!--> and <!---> leave the page.
        if (page_.substr(p).starts_with(">") || page_.substr(p).starts_with("->")) {
            leave("empty comment", start);
        }
        for (;;) {
            const std::size_t dashes = page_.find("--", p);
            if (dashes == std::string_view::npos) {
                leave("comment without end", start);
            }
            const std::string_view after = page_.substr(dashes + 2);
            if (after.starts_with(">")) {
                // at_ moves past "-->".
                at_ = dashes + 3;
                break;
            }
            if (after.starts_with("!>")) {
                leave("comment ending in --!>", start);
            }
            // Moving on by one byte, not two, lets "--->" close: the search then finds its second
            // and third dashes, followed by '>'.
            p = dashes + 1;
        }
        token.kind = TokenKind::comment;
        return token;
    }
    // The doctype's content is trimmed and compared whole, so plain_doctype is set only for
    // <!DOCTYPE html> in any case and spacing; one with a public identifier does not set it, and
    // one with no '>' leaves.
    if (rest.size() >= 9 && equal_ignoring_case(rest.substr(2, 7), "doctype")) {
        const std::size_t close = page_.find('>', at_ + 9);
        if (close == std::string_view::npos) {
            leave("doctype without end", start);
        }
        std::string_view content = page_.substr(at_ + 9, close - (at_ + 9));
        while (!content.empty() && is_space(content.front())) {
            content.remove_prefix(1);
        }
        while (!content.empty() && is_space(content.back())) {
            content.remove_suffix(1);
        }
        token.kind = TokenKind::doctype;
        token.plain_doctype = equal_ignoring_case(content, "html");
        at_ = close + 1;
        return token;
    }
    if (rest.starts_with("<![CDATA[")) {
        leave("CDATA", start);
    }
    // Any other <! or <? is a bogus comment that ends at the first '>'.
    if (rest.starts_with("<!") || rest.starts_with("<?")) {
        const std::size_t close = page_.find('>', at_ + 2);
        if (close == std::string_view::npos) {
            leave("bogus comment without end", start);
        }
        at_ = close + 1;
        token.kind = TokenKind::comment;
        return token;
    }
    if (rest.starts_with("</")) {
        // "</" not followed by a letter, e.g. </> or </ 3, leaves.
        if (rest.size() < 3 || !is_alpha(rest[2])) {
            leave("end tag without name", start);
        }
        return tag(true);
    }
    return tag(false);
}

Token SimpleTokenizer::tag(bool end) {
    const std::size_t start = at_;
    const std::size_t size = page_.size();
    std::size_t p = at_ + (end ? 2 : 1);
    const std::size_t name_begin = p;
    // The name runs to a space, '/' or '>', so <td/> reads td; it is lowered, so <TD> and <td> are
    // the same.
    while (p < size && !is_space(page_[p]) && page_[p] != '/' && page_[p] != '>') {
        ++p;
    }
    std::string lower_name(page_.substr(name_begin, p - name_begin));
    std::transform(lower_name.begin(), lower_name.end(), lower_name.begin(), lower);
    const std::optional<Name> name = lookup(lower_name);
    if (!name) {
        // A tag outside tag_names leaves, with the lowered tag as the reason, e.g. <iframe>.
        leave(std::string(end ? "</" : "<") + lower_name + ">", start);
    }
    Token token;
    token.kind = end ? TokenKind::end_tag : TokenKind::start_tag;
    token.name = *name;
    token.offset = start;
    at_ = p;
    // End tags' attributes are read and dropped, so </td class=x> is one token.
    attributes(token, end);
    if (!end) {
        if (token.name == Name::title) {
            content_ = Content::rcdata;
        } else if (token.name == Name::style) {
            content_ = Content::rawtext;
        } else if (token.name == Name::script) {
            content_ = Content::script;
        }
        // raw_name_ is set for every start tag but read only while content_ is not data, that is,
        // after title, style or script.
        raw_name_ = token.name;
    }
    return token;
}

// Reads the attributes up to and with the tag's '>', as the tokenizer's attribute
// states do, keeping a cell's colspan and rowspan (the first of each name).
void SimpleTokenizer::attributes(Token& token, bool end) {
    const std::size_t size = page_.size();
    // Only the attributes of td and th start tags are kept; all others are read through and
    // dropped.
    const bool cell = !end && (token.name == Name::td || token.name == Name::th);
    bool have_colspan = false;
    bool have_rowspan = false;
    std::size_t p = at_;
    for (;;) {
        // before attribute name; a '/' here is the self-closing flag, which no element here minds
        while (p < size && (is_space(page_[p]) || page_[p] == '/')) {
            ++p;
        }
        if (p >= size) {
            // Reaching the end inside a tag leaves the page rather than dropping the tag.
            leave("tag cut by the end of the page", token.offset);
        }
        if (page_[p] == '>') {
            at_ = p + 1;
            return;
        }
        // attribute name: its first character is taken whatever it is ('=' too)
        const std::size_t name_begin = p++;
        while (p < size && !is_space(page_[p]) && page_[p] != '/' && page_[p] != '>' && page_[p] != '=') {
            ++p;
        }
        const std::string_view name = page_.substr(name_begin, p - name_begin);
        // after attribute name
        while (p < size && is_space(page_[p])) {
            ++p;
        }
        if (p >= size || page_[p] != '=') {
            continue;  // no value; '/', '>' or the next name follow
        }
        ++p;
        // before attribute value
        while (p < size && is_space(page_[p])) {
            ++p;
        }
        if (p >= size) {
            leave("tag cut by the end of the page", token.offset);
        }
        std::size_t value_begin = 0;
        std::size_t value_end = 0;
        // A quoted value runs to the same quote and may hold spaces, '/' and '>'; an unclosed
        // quote leaves.
        if (page_[p] == '"' || page_[p] == '\'') {
            const std::size_t close = page_.find(page_[p], p + 1);
            if (close == std::string_view::npos) {
                leave("tag cut by the end of the page", token.offset);
            }
            value_begin = p + 1;
            value_end = close;
            p = close + 1;
            // after attribute value (quoted): anything but space, '/' and '>' starts the next name
        } else if (page_[p] == '>') {
            // colspan=> gives an empty value; the '>' is left for the next pass, which ends the
            // tag.
            value_begin = value_end = p;  // an empty value
        } else {
            value_begin = p;
            // An unquoted value ends at a space or '>'; a '/' is kept, so colspan=2/ gives "2/".
            while (p < size && !is_space(page_[p]) && page_[p] != '>') {
                ++p;
            }
            value_end = p;
        }
        if (cell) {
            // Only the first colspan and the first rowspan count; a later one of the same name is
            // ignored.
            if (!have_colspan && equal_ignoring_case(name, "colspan")) {
                have_colspan = true;
                token.colspan = attribute_value(value_begin, value_end, colspan_);
            } else if (!have_rowspan && equal_ignoring_case(name, "rowspan")) {
                have_rowspan = true;
                token.rowspan = attribute_value(value_begin, value_end, rowspan_);
            }
        }
    }
}

// The result views page_ when the value has no CR, else out; out's text lasts until the next value
// for the same attribute reuses it.
std::string_view SimpleTokenizer::attribute_value(std::size_t begin, std::size_t end, std::string& out) {
    const std::string_view raw = page_.substr(begin, end - begin);
    if (raw.find('&') != std::string_view::npos) {
        // A '&' anywhere in a span's value leaves, so span values are never reference-decoded
        // here.
        leave("character reference in a cell's span", begin);
    }
    if (raw.find('\r') == std::string_view::npos) {
        return raw;
    }
    out.clear();
    append_lines(out, raw);
    return out;
}

Token SimpleTokenizer::raw_content() {
    // raw_name_ is title, style or script here, set by tag().
    const std::string_view name = name_text(raw_name_);
    const std::size_t size = page_.size();
    const std::size_t start = at_;
    std::size_t end = size;
    // Looks for "</" plus the element's name in any case, followed by '>'; other letters after the
    // name, as in </titles, are skipped as content.
    for (std::size_t p = page_.find("</", at_); p != std::string_view::npos; p = page_.find("</", p + 2)) {
        if (!equal_ignoring_case(page_.substr(p + 2, name.size()), name)) {
            continue;
        }
        const std::size_t after = p + 2 + name.size();
        if (after < size && page_[after] == '>') {
            end = p;
            break;
        }
        // A space or '/' after the name would start attributes or a self-closing flag, which this
        // reading does not follow.
        if (after < size && (is_space(page_[after]) || page_[after] == '/')) {
            leave("end tag with attributes", p);
        }
        // A "</title" at the very end leaves; with no matching end tag at all, the content runs to
        // the page's end.
        if (after >= size) {
            leave("end tag cut by the end of the page", p);
        }
    }
    const std::string_view raw = page_.substr(start, end - start);
    // Saved because content_ goes back to data below when the page ends inside the element.
    const Content content = content_;
    // Any "<!--" inside a script leaves, wherever it appears.
    if (content == Content::script && raw.find("<!--") != std::string_view::npos) {
        leave("comment in a script", start + raw.find("<!--"));
    }
    if (end != size) {
        raw_end_pending_ = true;
        raw_end_at_ = end;
        // Skips "</", the name and '>': for a title whose end tag starts at 100, at_ becomes 108.
        at_ = end + 2 + name.size() + 1;
    } else {
        at_ = size;
        content_ = Content::data;
    }
    if (raw.empty()) {
        // Empty content gives no characters token; next() returns the pending end tag or carries
        // on.
        return next();
    }
    text_.clear();
    // Only title's content has references decoded; style and script content is kept as it is, with
    // line breaks normalized.
    if (content == Content::rcdata) {
        std::size_t p = start;
        while (p < end) {
            const std::size_t amp = page_.find('&', p);
            // A '&' found past end belongs to later markup, so the stop is capped at end.
            const std::size_t stop = amp == std::string_view::npos || amp > end ? end : amp;
            append_lines(text_, page_.substr(p, stop - p));
            p = stop;
            if (p < end) {
                character_reference(p, text_);
                // Decoding must stop before the end tag; a reference that ran past end leaves.
                if (p > end) {
                    leave("character reference across an end tag", stop);
                }
            }
        }
    } else {
        append_lines(text_, raw);
    }
    return text_token(start);
}

}  // namespace workbook::html

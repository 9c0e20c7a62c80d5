#include "workbook/xlsx/sheet_scanner.hpp"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/cell_text.hpp"
#include "workbook/error.hpp"
#include "workbook/xlsx/ooxml_names.hpp"
#include "workbook/xlsx/read_ahead.hpp"

namespace workbook::xlsx {

namespace {

// Thrown at whatever the scanner leaves to the XML parser.
struct Unhandled {};

[[noreturn]] void unhandled() {
    throw Unhandled{};
}

constexpr std::size_t initial_buffer = std::size_t{256} << 10U;
// A token larger than this, or elements nested deeper, are left to the XML
// parser: it streams long texts, and it refuses what passes its own limits.
constexpr std::size_t max_buffer = std::size_t{16} << 20U;
constexpr std::size_t max_depth = 1000;
constexpr std::size_t max_attributes = 16;

enum class Tag : std::uint8_t { other, worksheet, sheet_data, row, cell, value, inline_string, run, text, sst, item };

// Byte classes of character data and attribute values.
enum Class : std::uint8_t {
    plain = 0,
    markup,     // '<'
    reference,  // '&'
    bracket,    // ']', which may end "]]>"
    line,       // '\r', and in attribute values '\t' and '\n'
    forbidden,  // a control character
    multibyte,  // a UTF-8 lead or continuation byte
};

constexpr std::array<Class, 256> make_classes(bool attribute) {
    std::array<Class, 256> table{};
    for (int c = 0; c < 0x20; ++c) {
        table[c] = forbidden;
    }
    table['\t'] = attribute ? line : plain;
    table['\n'] = attribute ? line : plain;
    table['\r'] = line;
    table['<'] = markup;
    table['&'] = reference;
    table[']'] = attribute ? plain : bracket;
    for (int c = 0x80; c < 0x100; ++c) {
        table[c] = multibyte;
    }
    return table;
}

constexpr std::array<Class, 256> text_classes = make_classes(false);
constexpr std::array<Class, 256> attribute_classes = make_classes(true);

Class text_class(char c) noexcept {
    return text_classes[static_cast<unsigned char>(c)];
}
Class attribute_class(char c) noexcept {
    return attribute_classes[static_cast<unsigned char>(c)];
}

bool is_space(char c) noexcept {
    return c == ' ' || c == '\n' || c == '\t' || c == '\r';
}
// ASCII name characters: 1 for those that may start a name, 2 for the others.
constexpr std::array<std::uint8_t, 256> make_name_classes() {
    std::array<std::uint8_t, 256> table{};
    for (int c = 'a'; c <= 'z'; ++c) {
        table[c] = 1;
    }
    for (int c = 'A'; c <= 'Z'; ++c) {
        table[c] = 1;
    }
    table['_'] = 1;
    table[':'] = 1;
    for (int c = '0'; c <= '9'; ++c) {
        table[c] = 2;
    }
    table['-'] = 2;
    table['.'] = 2;
    return table;
}

constexpr std::array<std::uint8_t, 256> name_classes = make_name_classes();

bool is_name_start(char c) noexcept {
    return name_classes[static_cast<unsigned char>(c)] == 1;
}
bool is_name_char(char c) noexcept {
    return name_classes[static_cast<unsigned char>(c)] != 0;
}

std::size_t find_colon(std::string_view name) noexcept {
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == ':') {
            return i;
        }
    }
    return std::string_view::npos;
}

bool is_xml_char(char32_t c) noexcept {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

const char* skip_utf8_slow(const char* p, const char* end);

// One UTF-8 sequence at `p`, whose lead byte is not ASCII: the byte after it, or
// nullptr when the data ends inside it. Overlong forms, surrogates, U+FFFE,
// U+FFFF and values past U+10FFFF are refused, as the XML parser refuses them.
inline const char* skip_utf8(const char* p, const char* end) {
    // Most of them: three bytes, E1..EC and two continuation bytes (CJK among them).
    const auto lead = static_cast<unsigned char>(*p);
    if (lead >= 0xE1 && lead <= 0xEC && end - p >= 3 && (static_cast<unsigned char>(p[1]) & 0xC0U) == 0x80U &&
        (static_cast<unsigned char>(p[2]) & 0xC0U) == 0x80U) {
        return p + 3;
    }
    return skip_utf8_slow(p, end);
}

const char* skip_utf8_slow(const char* p, const char* end) {
    const auto byte = [&](std::ptrdiff_t i) { return static_cast<unsigned char>(p[i]); };
    const auto continuation = [&](std::ptrdiff_t i) { return (byte(i) & 0xC0U) == 0x80U; };
    const unsigned lead = byte(0);
    std::ptrdiff_t length = 0;
    unsigned low = 0x80;
    unsigned high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        unhandled();
    }
    if (end - p < length) {
        for (std::ptrdiff_t i = 1; i < end - p; ++i) {
            if (!continuation(i)) {
                unhandled();
            }
        }
        return nullptr;
    }
    if (byte(1) < low || byte(1) > high) {
        unhandled();
    }
    for (std::ptrdiff_t i = 2; i < length; ++i) {
        if (!continuation(i)) {
            unhandled();
        }
    }
    if (lead == 0xEF && byte(1) == 0xBF && (byte(2) == 0xBE || byte(2) == 0xBF)) {
        unhandled();  // U+FFFE and U+FFFF are no XML characters
    }
    return p + length;
}

// The reference after an '&' at `p`: the byte after its ';', or nullptr when the
// data ends inside it. Only the five predefined entities and character
// references to XML characters exist in a part without a DTD.
const char* scan_reference(const char* p, const char* end, char32_t& value) {
    const char* q = p + 1;
    if (q < end && *q == '#') {
        ++q;
        const bool hex = q < end && *q == 'x';
        if (hex) {
            ++q;
        }
        const char* digits = q;
        char32_t code = 0;
        for (; q < end && *q != ';'; ++q) {
            int digit = 0;
            if (*q >= '0' && *q <= '9') {
                digit = *q - '0';
            } else if (hex && *q >= 'a' && *q <= 'f') {
                digit = *q - 'a' + 10;
            } else if (hex && *q >= 'A' && *q <= 'F') {
                digit = *q - 'A' + 10;
            } else {
                unhandled();
            }
            code = code * (hex ? 16 : 10) + static_cast<char32_t>(digit);
            if (code > 0x10FFFF) {
                unhandled();
            }
        }
        if (q == end) {
            return nullptr;
        }
        if (q == digits || !is_xml_char(code)) {
            unhandled();
        }
        value = code;
        return q + 1;
    }
    const char* name = q;
    while (q < end && *q != ';') {
        if (q - name > 4) {
            unhandled();
        }
        ++q;
    }
    if (q == end) {
        return nullptr;
    }
    const std::string_view entity(name, static_cast<std::size_t>(q - name));
    if (entity == "amp") {
        value = '&';
    } else if (entity == "lt") {
        value = '<';
    } else if (entity == "gt") {
        value = '>';
    } else if (entity == "quot") {
        value = '"';
    } else if (entity == "apos") {
        value = '\'';
    } else {
        unhandled();
    }
    return q + 1;
}

// Trivial on purpose: a start tag's array of them is not cleared for every tag.
struct Attribute {  // NOLINT(cppcoreguidelines-pro-type-member-init)
    std::string_view name;
    std::string_view raw;  // between the quotes, not yet decoded
    bool plain;            // holds no reference and no character that is normalised
};

struct StartTag {
    std::string_view name;
    std::array<Attribute, max_attributes> attributes;
    std::size_t count = 0;
    bool empty = false;  // "<name/>"
};

class Scanner {
public:
    // A worksheet's cells go to `cells`, a shared string table's items to `items`;
    // the other is null. The part comes from `read`, or from `ahead` without copying.
    Scanner(const std::function<std::size_t(std::span<char>)>* read, ReadAhead* ahead, SheetCells* cells,
            StringItems* items, MemoryBudget& budget)
        : read_(read), ahead_(ahead), cells_(cells), items_(items), budget_(budget) {
        grow(initial_buffer);
        base_ = buffer_.data();
        tags_.reserve(32);
    }
    // One slice of a part, all of it in `bytes`, scanned where it is. A slice
    // after the first starts between two rows (or items), under the root that
    // the first slice found.
    Scanner(std::span<const char> bytes, SlicePlace place, RootNamespaces& root, SheetCells* cells, StringItems* items,
            MemoryBudget& budget)
        : read_(nullptr),
          ahead_(nullptr),
          cells_(cells),
          items_(items),
          budget_(budget),
          place_(place),
          root_(&root),
          base_(bytes.data()),
          size_(bytes.size()),
          eof_(true) {
        tags_.reserve(32);
        if (starts_inside()) {
            tags_ = between();
            prefixes_ = root.prefixes;
            uris_ = root.uris;
        }
    }
    Scanner(const Scanner&) = delete;
    Scanner& operator=(const Scanner&) = delete;
    Scanner(Scanner&&) = delete;
    Scanner& operator=(Scanner&&) = delete;
    ~Scanner() { budget_.release(charged_); }

    // False when a slice turned out not to end where a cut should be.
    bool run() {
        if (!starts_inside()) {
            prolog();
        }
        while (!done_) {
            step();
        }
        if (root_ != nullptr && !starts_inside()) {
            root_->prefixes = prefixes_;
            root_->uris = uris_;
        }
        return !(ends_inside() && sheet_data_closed_);
    }

private:
    const char* data() const noexcept { return base_; }
    const char* at() const noexcept { return base_ + position_; }
    const char* end() const noexcept { return base_ + size_; }

    void grow(std::size_t capacity) {
        if (capacity > max_buffer) {
            unhandled();
        }
        const bool own = base_ == buffer_.data();
        budget_.charge(capacity - buffer_.size());
        charged_ += capacity - buffer_.size();
        buffer_.resize(capacity);
        if (own) {
            base_ = buffer_.data();
        }
    }

    // Reads more behind what is held; false at the end of the part. The bytes
    // are the read-ahead's own buffers where they can be; a token longer than
    // their headroom is gathered in the scanner's buffer.
    bool fill() {
        if (eof_) {
            return false;
        }
        const std::span<const char> kept(at(), size_ - position_);
        if (ahead_ != nullptr && kept.size() <= ReadAhead::headroom) {
            const std::span<const char> next = ahead_->borrow(kept);
            if (next.empty()) {
                eof_ = true;
                return false;
            }
            base_ = next.data();
            size_ = next.size();
            position_ = 0;
            return true;
        }
        if (base_ != buffer_.data()) {
            while (buffer_.size() <= kept.size()) {
                grow(buffer_.size() * 2);
            }
            std::memcpy(buffer_.data(), kept.data(), kept.size());
            base_ = buffer_.data();
        } else if (position_ > 0) {
            std::memmove(buffer_.data(), kept.data(), kept.size());
        }
        size_ = kept.size();
        position_ = 0;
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

    // The XML declaration, if any, and what precedes the root element.
    void prolog() {
        constexpr std::size_t enough_for_a_declaration = 512;
        while (size_ < enough_for_a_declaration && fill()) {
        }
        if (size_ >= 3 && std::memcmp(data(), "\xEF\xBB\xBF", 3) == 0) {
            position_ = 3;
        }
        if (size_ - position_ >= 6 && std::memcmp(at(), "<?xml", 5) == 0 && is_space(at()[5])) {
            declaration();
        }
    }

    // <?xml version="1.0" encoding="UTF-8" standalone="yes"?>, read in the first
    // buffer; anything else there is left to the XML parser.
    void declaration() {
        const char* p = at() + 5;
        const char* e = end();
        const auto pseudo_attribute = [&](std::string_view name, bool required) -> std::string_view {
            const char* start = p;
            while (p < e && is_space(*p)) {
                ++p;
            }
            if (e - p < static_cast<std::ptrdiff_t>(name.size()) || std::string_view(p, name.size()) != name ||
                p == start) {
                if (required) {
                    unhandled();
                }
                p = start;
                return {};
            }
            p += name.size();
            while (p < e && is_space(*p)) {
                ++p;
            }
            if (p == e || *p != '=') {
                unhandled();
            }
            ++p;
            while (p < e && is_space(*p)) {
                ++p;
            }
            if (p == e || (*p != '"' && *p != '\'')) {
                unhandled();
            }
            const char quote = *p++;
            const char* value = p;
            while (p < e && *p != quote) {
                ++p;
            }
            if (p == e) {
                unhandled();
            }
            return {value, static_cast<std::size_t>(p++ - value)};
        };
        if (pseudo_attribute("version", true) != "1.0") {
            unhandled();
        }
        const std::string_view encoding = pseudo_attribute("encoding", false);
        if (encoding.data() != nullptr && encoding != "UTF-8" && encoding != "utf-8") {
            unhandled();
        }
        const std::string_view standalone = pseudo_attribute("standalone", false);
        if (standalone.data() != nullptr && standalone != "yes" && standalone != "no") {
            unhandled();
        }
        while (p < e && is_space(*p)) {
            ++p;
        }
        if (e - p < 2 || p[0] != '?' || p[1] != '>') {
            unhandled();
        }
        position_ = static_cast<std::size_t>(p + 2 - data());
    }

    void step() {
        const char* p = at();
        const char* e = end();
        if (p == e) {
            if (!fill()) {
                finish_input();
            }
            return;
        }
        if (*p != '<') {
            const char* lt = find_markup(p, e);
            if (lt == nullptr) {
                if (!fill()) {
                    characters(at(), end());
                    position_ = size_;
                    finish_input();
                }
                return;
            }
            characters(p, lt);
            position_ = static_cast<std::size_t>(lt - data());
            return;
        }
        const char* next = nullptr;
        if (e - p < 2) {
            next = nullptr;
        } else if (p[1] == '/') {
            next = end_tag(p, e);
        } else if (p[1] == '!' || p[1] == '?') {
            unhandled();  // comment, CDATA, DOCTYPE or processing instruction
        } else {
            next = start_tag(p, e);
        }
        if (next == nullptr) {
            if (!fill()) {
                unhandled();  // the part ends inside a tag
            }
            return;
        }
        position_ = static_cast<std::size_t>(next - data());
    }

    // The next '<': most texts are a few characters, too short to pay for a call.
    static const char* find_markup(const char* p, const char* e) noexcept {
        constexpr std::ptrdiff_t short_text = 32;
        const char* limit = e - p > short_text ? p + short_text : e;
        for (; p < limit; ++p) {
            if (*p == '<') {
                return p;
            }
        }
        return p == e ? nullptr : static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(e - p)));
    }

    bool starts_inside() const noexcept { return place_ == SlicePlace::middle || place_ == SlicePlace::last; }
    // The open elements where a slice may be cut.
    std::vector<Tag> between() const {
        return items_ != nullptr ? std::vector<Tag>{Tag::sst} : std::vector<Tag>{Tag::worksheet, Tag::sheet_data};
    }
    bool ends_inside() const noexcept { return place_ == SlicePlace::first || place_ == SlicePlace::middle; }

    void finish_input() {
        if (ends_inside()) {
            // The cut must fall between two rows of the sheet's data, or between two items.
            if (tags_ != between()) {
                unhandled();
            }
            done_ = true;
            return;
        }
        if (!tags_.empty() || !root_closed_) {
            unhandled();  // no root element, or one left open
        }
        done_ = true;
    }

    // ---- names ----

    // A name at `p`: its end, nullptr at the end of the data.
    static const char* scan_name(const char* p, const char* e) {
        if (p == e) {
            return nullptr;
        }
        if (!is_name_start(*p)) {
            unhandled();  // not a name, or a name beyond ASCII
        }
        ++p;
        while (p < e && is_name_char(*p)) {
            ++p;
        }
        if (p < e && static_cast<unsigned char>(*p) >= 0x80) {
            unhandled();
        }
        return p == e ? nullptr : p;
    }

    // A prefixed name must use a prefix declared on the root; "xml" only for attributes.
    void check_prefix(std::string_view name, bool attribute) const {
        const std::size_t colon = find_colon(name);
        if (colon == std::string_view::npos) {
            return;
        }
        const std::string_view prefix = name.substr(0, colon);
        const std::string_view local = name.substr(colon + 1);
        if (prefix.empty() || local.empty() || find_colon(local) != std::string_view::npos) {
            unhandled();
        }
        if (attribute && prefix == "xml") {
            return;
        }
        for (const std::string& declared : prefixes_) {
            if (declared == prefix) {
                return;
            }
        }
        unhandled();
    }

    // ---- tags ----

    // "<c" and a space: the one tag that every cell has.
    static bool is_cell_tag(const char* p, const char* e) noexcept { return e - p > 3 && p[1] == 'c' && p[2] == ' '; }

    const char* start_tag(const char* p, const char* e) {
        if (!tags_.empty() && tags_.back() == Tag::row && is_cell_tag(p, e)) {
            return cell(p, e);
        }
        if (!tags_.empty() && tags_.back() == Tag::sst) {
            if (const char* next = quick_item(p, e)) {
                return next;
            }
        }
        StartTag tag;  // NOLINT(cppcoreguidelines-pro-type-member-init): filled as far as `count`
        const char* q = scan_name(p + 1, e);
        if (q == nullptr) {
            return nullptr;
        }
        tag.name = std::string_view(p + 1, static_cast<std::size_t>(q - p - 1));
        q = tag_rest(q, e, tag);
        if (q == nullptr) {
            return nullptr;
        }
        open(tag);
        return q;
    }

    // A cell as spreadsheet programs write it, <c r="B2" s="1" t="s"><v>7</v></c>:
    // the attributes r, s and t, each at most once, one space before each, double
    // quotes, plain values. Nothing is done unless all of it matches; anything
    // else is read the general way.
    const char* cell(const char* p, const char* e) {
        std::array<std::string_view, 3> values{};  // r, s, t
        const char* q = p + 2;
        for (;;) {
            constexpr std::ptrdiff_t shortest_attribute = 5;  // ' r="">'
            if (e - q < shortest_attribute) {
                return general_cell(p, e);
            }
            if (*q == '>') {
                ++q;
                break;
            }
            if (q[0] == '/' && q[1] == '>') {
                cells_->begin_cell(values[0], values[2], values[1]);
                cells_->end_cell();
                return q + 2;
            }
            std::size_t index = 0;
            switch (q[1]) {
            case 'r': index = 0; break;
            case 's': index = 1; break;
            case 't': index = 2; break;
            default: return general_cell(p, e);
            }
            if (q[0] != ' ' || q[2] != '=' || q[3] != '"' || values[index].data() != nullptr) {
                return general_cell(p, e);
            }
            const char* value = q + 4;
            const char* v = value;
            while (v < e && quick_value_char(*v)) {
                ++v;
            }
            if (v == e || *v != '"') {
                return general_cell(p, e);
            }
            values[index] = std::string_view(value, static_cast<std::size_t>(v - value));
            q = v + 1;
        }
        cells_->begin_cell(values[0], values[2], values[1]);
        return cell_content(q, e);
    }

    static bool quick_value_char(char c) noexcept { return c != '"' && attribute_class(c) == plain; }

    const char* general_cell(const char* p, const char* e) {
        StartTag tag;  // NOLINT(cppcoreguidelines-pro-type-member-init): filled as far as `count`
        tag.name = std::string_view(p + 1, 1);
        const char* q = tag_rest(p + 2, e, tag);
        if (q == nullptr) {
            return nullptr;
        }
        for (std::size_t i = 0; i < tag.count; ++i) {
            const std::string_view name = tag.attributes[i].name;
            if (name.size() > 1 && (name.find(':') != std::string_view::npos)) {
                if (is_namespace_declaration(name)) {
                    unhandled();
                }
                check_prefix(name, true);
            }
        }
        const Attribute* reference = nullptr;
        const Attribute* type = nullptr;
        const Attribute* style = nullptr;
        for (std::size_t i = 0; i < tag.count; ++i) {
            const Attribute& attribute = tag.attributes[i];
            if (attribute.name.size() == 1) {
                switch (attribute.name[0]) {
                case 'r': reference = &attribute; break;
                case 't': type = &attribute; break;
                case 's': style = &attribute; break;
                default: break;
                }
            } else if (is_namespace_declaration(attribute.name)) {
                unhandled();
            }
        }
        cells_->begin_cell(reference != nullptr ? value_of(*reference, scratch_[0]) : std::string_view(),
                           type != nullptr ? value_of(*type, scratch_[1]) : std::string_view(),
                           style != nullptr ? value_of(*style, scratch_[2]) : std::string_view());
        if (tag.empty) {
            cells_->end_cell();
            return q;
        }
        return cell_content(q, e);
    }

    // After a cell's start tag: the usual content, <v>text</v></c>, when it is all
    // in the buffer and its text is plain; otherwise the cell stays open and its
    // content is read the general way.
    const char* cell_content(const char* q, const char* e) {
        constexpr std::string_view opening = "<v>";
        constexpr std::string_view closing = "</v></c>";
        if (static_cast<std::size_t>(e - q) < opening.size() || std::memcmp(q, opening.data(), opening.size()) != 0) {
            tags_.push_back(Tag::cell);
            return q;
        }
        const char* text = q + opening.size();
        const char* t = text;
        while (t < e && text_class(*t) == plain) {
            ++t;
        }
        if (static_cast<std::size_t>(e - t) < closing.size() || std::memcmp(t, closing.data(), closing.size()) != 0) {
            tags_.push_back(Tag::cell);
            return q;
        }
        cells_->end_cell(std::string_view(text, static_cast<std::size_t>(t - text)));
        return t + closing.size();
    }

    // A shared string as spreadsheet programs write most of them,
    // <si><t>text</t></si>, its text plain, all in the buffer: the item's end, or
    // nullptr for anything else, which is read the general way.
    const char* quick_item(const char* p, const char* e) {
        constexpr std::string_view start = "<si><t>";
        constexpr std::string_view start_preserved = "<si><t xml:space=\"preserve\">";
        constexpr std::string_view closing = "</t></si>";
        const auto starts = [e](const char* at, std::string_view text) {
            return static_cast<std::size_t>(e - at) >= text.size() && std::memcmp(at, text.data(), text.size()) == 0;
        };
        const char* q = nullptr;
        if (starts(p, start)) {
            q = p + start.size();
        } else if (starts(p, start_preserved)) {
            q = p + start_preserved.size();
        } else {
            return nullptr;
        }
        const char* text = q;
        while (q < e) {
            const Class kind = text_class(*q);
            if (kind == plain) {
                ++q;
            } else if (kind == multibyte) {
                q = skip_utf8(q, e);
                if (q == nullptr) {
                    return nullptr;
                }
            } else {
                break;
            }
        }
        if (!starts(q, closing)) {
            return nullptr;
        }
        items_->begin_item();
        items_->append_text(std::string_view(text, static_cast<std::size_t>(q - text)));
        items_->end_item();
        return q + closing.size();
    }

    // A start tag's attributes and its end, from just after its name.
    const char* tag_rest(const char* q, const char* e, StartTag& tag) {
        for (;;) {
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
                if (q + 1 == e) {
                    return nullptr;
                }
                if (q[1] != '>') {
                    unhandled();
                }
                tag.empty = true;
                return q + 2;
            }
            if (q == spaced || tag.count == max_attributes) {
                unhandled();  // attributes run together, or very many of them
            }
            q = attribute(q, e, tag.attributes[tag.count]);
            if (q == nullptr) {
                return nullptr;
            }
            const std::string_view name = tag.attributes[tag.count].name;
            for (std::size_t i = 0; i < tag.count; ++i) {
                if (tag.attributes[i].name == name) {
                    unhandled();  // a duplicate attribute
                }
            }
            ++tag.count;
        }
    }

    const char* attribute(const char* p, const char* e, Attribute& out) {
        const char* q = scan_name(p, e);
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
            unhandled();
        }
        ++q;
        while (q < e && is_space(*q)) {
            ++q;
        }
        if (q == e) {
            return nullptr;
        }
        if (*q != '"' && *q != '\'') {
            unhandled();
        }
        const char quote = *q++;
        const char* value = q;
        out.plain = true;
        for (;;) {
            if (q == e) {
                return nullptr;
            }
            if (*q == quote) {
                break;
            }
            switch (attribute_class(*q)) {
            case plain:
            case bracket: ++q; break;
            case markup:
            case forbidden: unhandled();
            case line:
                out.plain = false;
                ++q;
                break;
            case reference: {
                char32_t ignored = 0;
                q = scan_reference(q, e, ignored);
                if (q == nullptr) {
                    return nullptr;
                }
                out.plain = false;
                break;
            }
            case multibyte:
                q = skip_utf8(q, e);
                if (q == nullptr) {
                    return nullptr;
                }
                break;
            }
        }
        out.raw = std::string_view(value, static_cast<std::size_t>(q - value));
        return q + 1;
    }

    // An attribute's value with references replaced and white space normalised, as the XML parser gives it.
    static std::string_view value_of(const Attribute& attribute, std::string& scratch) {
        if (attribute.plain) {
            return attribute.raw;
        }
        scratch.clear();
        const char* p = attribute.raw.data();
        const char* e = p + attribute.raw.size();
        while (p < e) {
            if (*p == '&') {
                char32_t value = 0;
                p = scan_reference(p, e, value);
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

    static bool is_namespace_declaration(std::string_view name) {
        return name == "xmlns" || name.starts_with("xmlns:");
    }

    static const Attribute* find(const StartTag& tag, std::string_view name) {
        for (std::size_t i = 0; i < tag.count; ++i) {
            if (tag.attributes[i].name == name) {
                return &tag.attributes[i];
            }
        }
        return nullptr;
    }

    static Tag classify(Tag parent, std::string_view name) {
        switch (parent) {
        case Tag::worksheet: return name == "sheetData" ? Tag::sheet_data : Tag::other;
        case Tag::sheet_data: return name == "row" ? Tag::row : Tag::other;
        case Tag::row: return name == "c" ? Tag::cell : Tag::other;
        case Tag::cell:
            if (name == "v") {
                return Tag::value;
            }
            return name == "is" ? Tag::inline_string : Tag::other;
        case Tag::inline_string:
            if (name == "t") {
                return Tag::text;
            }
            return name == "r" ? Tag::run : Tag::other;
        case Tag::run: return name == "t" ? Tag::text : Tag::other;
        case Tag::sst: return name == "si" ? Tag::item : Tag::other;
        case Tag::item:
            if (name == "t") {
                return Tag::text;
            }
            return name == "r" ? Tag::run : Tag::other;  // rPh and phoneticPr stay out of the text
        default: return Tag::other;
        }
    }

    void root(const StartTag& tag) {
        if (tag.name != (items_ != nullptr ? "sst" : "worksheet") || root_closed_) {
            unhandled();
        }
        bool in_namespace = false;
        for (std::size_t i = 0; i < tag.count; ++i) {
            const Attribute& attribute = tag.attributes[i];
            std::string scratch;
            if (attribute.name == "xmlns") {
                in_namespace = is_spreadsheet_ns(value_of(attribute, scratch));
            } else if (attribute.name.starts_with("xmlns:")) {
                const std::string_view prefix = attribute.name.substr(6);
                const std::string uri(value_of(attribute, scratch));
                // The odd cases of namespace declarations are the XML parser's to judge.
                if (uri.empty() || prefix.starts_with("xml") || prefix.find(':') != std::string_view::npos ||
                    is_spreadsheet_ns(uri) || uri == "http://www.w3.org/XML/1998/namespace" ||
                    uri == "http://www.w3.org/2000/xmlns/") {
                    unhandled();
                }
                for (const std::string& other : uris_) {
                    if (other == uri) {
                        unhandled();  // two prefixes for one namespace could hide a duplicate attribute
                    }
                }
                prefixes_.emplace_back(prefix);
                uris_.push_back(uri);
            }
        }
        if (!in_namespace) {
            unhandled();
        }
        for (std::size_t i = 0; i < tag.count; ++i) {
            if (!is_namespace_declaration(tag.attributes[i].name)) {
                check_prefix(tag.attributes[i].name, true);
            }
        }
    }

    void open(const StartTag& tag) {
        Tag kind = Tag::other;
        if (tags_.empty()) {
            root(tag);
            kind = items_ != nullptr ? Tag::sst : Tag::worksheet;
        } else {
            const Tag parent = tags_.back();
            if (parent == Tag::value || parent == Tag::text) {
                unhandled();  // markup inside a cell's text
            }
            for (std::size_t i = 0; i < tag.count; ++i) {
                const std::string_view name = tag.attributes[i].name;
                if (is_namespace_declaration(name)) {
                    unhandled();  // namespaces declared below the root
                }
                check_prefix(name, true);
            }
            check_prefix(tag.name, false);
            if (tag.name.find(':') == std::string_view::npos) {
                kind = classify(parent, tag.name);
            }
        }
        switch (kind) {
        case Tag::row: {
            const Attribute* number = find(tag, "r");
            if (number == nullptr && starts_inside() && !row_seen_) {
                unhandled();  // its number would follow from rows in an earlier slice
            }
            row_seen_ = true;
            if (number != nullptr) {
                const std::string_view text = value_of(*number, scratch_[0]);
                cells_->begin_row(&text);
            } else {
                cells_->begin_row(nullptr);
            }
            break;
        }
        case Tag::cell: {
            const Attribute* reference = find(tag, "r");
            const Attribute* type = find(tag, "t");
            const Attribute* style = find(tag, "s");
            cells_->begin_cell(reference != nullptr ? value_of(*reference, scratch_[0]) : std::string_view(),
                               type != nullptr ? value_of(*type, scratch_[1]) : std::string_view(),
                               style != nullptr ? value_of(*style, scratch_[2]) : std::string_view());
            break;
        }
        case Tag::inline_string: cells_->mark_inline(); break;
        case Tag::item: items_->begin_item(); break;
        default: break;
        }
        if (tag.empty) {
            close(kind);
            return;
        }
        if (tags_.size() == max_depth) {
            unhandled();
        }
        tags_.push_back(kind);
        if (kind == Tag::other) {
            names_.emplace_back(tag.name);
        }
    }

    const char* end_tag(const char* p, const char* e) {
        const char* q = scan_name(p + 2, e);
        if (q == nullptr) {
            return nullptr;
        }
        const std::string_view name(p + 2, static_cast<std::size_t>(q - p - 2));
        while (q < e && is_space(*q)) {
            ++q;
        }
        if (q == e) {
            return nullptr;
        }
        if (*q != '>' || tags_.empty()) {
            unhandled();
        }
        const Tag kind = tags_.back();
        if (name != (kind == Tag::other ? std::string_view(names_.back()) : name_of(kind))) {
            unhandled();  // end tag does not match
        }
        tags_.pop_back();
        if (kind == Tag::other) {
            names_.pop_back();
        }
        close(kind);
        return q + 1;
    }

    static std::string_view name_of(Tag kind) {
        switch (kind) {
        case Tag::worksheet: return "worksheet";
        case Tag::sheet_data: return "sheetData";
        case Tag::row: return "row";
        case Tag::cell: return "c";
        case Tag::value: return "v";
        case Tag::inline_string: return "is";
        case Tag::run: return "r";
        case Tag::text: return "t";
        case Tag::sst: return "sst";
        case Tag::item: return "si";
        default: return {};
        }
    }

    void close(Tag kind) {
        switch (kind) {
        case Tag::cell: cells_->end_cell(); break;
        case Tag::sheet_data:  // what follows the cells holds no values
            done_ = true;
            sheet_data_closed_ = true;
            break;
        case Tag::item: items_->end_item(); break;
        case Tag::worksheet:
        case Tag::sst: root_closed_ = true; break;
        default: break;
        }
    }

    // ---- character data ----

    void characters(const char* p, const char* e) {
        if (tags_.empty()) {
            // Before and after the root element only white space may stand.
            for (; p < e; ++p) {
                if (!is_space(*p)) {
                    unhandled();
                }
            }
            return;
        }
        const Tag kind = tags_.back();
        const auto put = [&](std::string_view text) {
            if (kind == Tag::value) {
                cells_->append_value(text);
            } else if (kind == Tag::text) {
                if (items_ != nullptr) {
                    items_->append_text(text);
                } else {
                    cells_->append_inline(text);
                }
            }
        };
        const char* run = p;
        const auto flush = [&](const char* upto) {
            if (upto != run) {
                put(std::string_view(run, static_cast<std::size_t>(upto - run)));
            }
        };
        while (p < e) {
            switch (text_class(*p)) {
            case plain: ++p; break;
            case markup:
            case forbidden: unhandled();
            case bracket:
                if (e - p >= 3 && p[1] == ']' && p[2] == '>') {
                    unhandled();  // "]]>" may not stand in text
                }
                ++p;
                break;
            case line:
                // A line break is one "\n", however it was stored.
                flush(p);
                put("\n");
                p += p + 1 < e && p[1] == '\n' ? 2 : 1;
                run = p;
                break;
            case reference: {
                flush(p);
                char32_t value = 0;
                p = scan_reference(p, e, value);
                if (p == nullptr) {
                    unhandled();
                }
                text_.clear();
                append_code_point(text_, value);
                put(text_);
                run = p;
                break;
            }
            case multibyte:
                p = skip_utf8(p, e);
                if (p == nullptr) {
                    unhandled();
                }
                break;
            }
        }
        flush(e);
    }

    const std::function<std::size_t(std::span<char>)>* read_;
    ReadAhead* ahead_;
    SheetCells* cells_;
    StringItems* items_;
    MemoryBudget& budget_;
    SlicePlace place_ = SlicePlace::whole;
    RootNamespaces* root_ = nullptr;  // for a slice: what the first slice declares

    std::vector<char> buffer_;
    const char* base_ = nullptr;  // the bytes held: in buffer_, or lent by the read-ahead
    std::size_t size_ = 0;        // bytes held
    std::size_t position_ = 0;    // the next byte to scan
    std::size_t charged_ = 0;
    bool eof_ = false;

    std::vector<Tag> tags_;           // the open elements
    std::vector<std::string> names_;  // the names of the open elements of kind `other`
    std::vector<std::string> prefixes_;
    std::vector<std::string> uris_;
    std::array<std::string, 3> scratch_;
    std::string text_;  // a decoded reference
    bool root_closed_ = false;
    bool done_ = false;
    bool sheet_data_closed_ = false;
    bool row_seen_ = false;
};

}  // namespace

namespace {

using Read = std::function<std::size_t(std::span<char>)>;

// Runs a scanner of cells, built from `args`: false when it stopped, or found a
// damaged cell, which the XML parser then reports with its position.
template <typename... Args>
bool scan_cells(Args&&... args) {
    try {
        Scanner scanner(std::forward<Args>(args)...);
        return scanner.run();
    } catch (const Unhandled&) {
        return false;
    } catch (const Error& error) {
        if (error.kind() == ErrorKind::damaged) {
            return false;
        }
        throw;
    }
}

// Runs a scanner of shared string items, built from `args`: false when it stopped.
template <typename... Args>
bool scan_items(Args&&... args) {
    try {
        Scanner scanner(std::forward<Args>(args)...);
        return scanner.run();
    } catch (const Unhandled&) {
        return false;
    }
}

}  // namespace

bool scan_worksheet(const Read& read, SheetCells& cells, MemoryBudget& budget) {
    return scan_cells(&read, nullptr, &cells, nullptr, budget);
}

bool scan_worksheet(ReadAhead& ahead, SheetCells& cells, MemoryBudget& budget) {
    return scan_cells(nullptr, &ahead, &cells, nullptr, budget);
}

bool scan_worksheet_slice(std::span<const char> bytes, SlicePlace place, RootNamespaces& root, SheetCells& cells,
                          MemoryBudget& budget) {
    return scan_cells(bytes, place, root, &cells, nullptr, budget);
}

bool scan_shared_strings_slice(std::span<const char> bytes, SlicePlace place, RootNamespaces& root, StringItems& items,
                               MemoryBudget& budget) {
    return scan_items(bytes, place, root, nullptr, &items, budget);
}

bool scan_shared_strings(const Read& read, StringItems& items, MemoryBudget& budget) {
    return scan_items(&read, nullptr, nullptr, &items, budget);
}

bool scan_shared_strings(ReadAhead& ahead, StringItems& items, MemoryBudget& budget) {
    return scan_items(nullptr, &ahead, nullptr, &items, budget);
}

}  // namespace workbook::xlsx

// The fast scanner's tokenizer: tags, attributes and character data, checked
// for what makes XML well-formed (tags balanced and matching, attributes quoted,
// separated and unique, prefixes declared on the root, only white space outside
// the root), and handed to one consumer for each kind of part, chosen at compile
// time (sheet_scanner.cpp for worksheets, string_scanner.cpp for shared string
// tables). What it does not handle throws LeftToParser.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "workbook/cell_text.hpp"
#include "workbook/memory_budget.hpp"
#include "workbook/xlsx/bytes/read_ahead.hpp"
#include "workbook/xlsx/tokens/byte_search.hpp"
#include "workbook/xlsx/tokens/scan_place.hpp"
#include "workbook/xlsx/tokens/xml_lexer.hpp"

namespace workbook::xlsx {

// The bytes of a part as the tokenizer sees them: from a read function, from a
// read-ahead whose buffers are scanned where they are, or one slice held in memory.
class ScanInput {
public:
    // `expected_size`, the part's size where it is known, sizes the first buffer.
    ScanInput(const ReadPart& read, MemoryBudget& budget, std::uint64_t expected_size = ~std::uint64_t{0});
    ScanInput(ReadAhead& ahead, MemoryBudget& budget);
    explicit ScanInput(std::span<const char> slice) noexcept : base_(slice.data()), size_(slice.size()), eof_(true) {}

    const char* data() const noexcept { return base_; }
    const char* at() const noexcept { return base_ + position_; }
    const char* end() const noexcept { return base_ + size_; }
    std::size_t size() const noexcept { return size_; }
    void move_to(const char* p) noexcept { position_ = static_cast<std::size_t>(p - base_); }
    // Where at() stands in the part (or the slice).
    std::uint64_t offset() const noexcept { return passed_ + position_; }

    // Reads more behind what is held, keeping the bytes from at(); false at the end of the part.
    bool fill();

private:
    void grow(std::size_t capacity);

    const ReadPart* read_ = nullptr;
    ReadAhead* ahead_ = nullptr;
    std::vector<char> buffer_;
    BudgetCharge charge_;
    const char* base_ = nullptr;  // the bytes held: in buffer_, or lent by the read-ahead
    std::size_t size_ = 0;        // bytes held
    std::size_t position_ = 0;    // the next byte to scan
    std::uint64_t passed_ = 0;    // bytes of the part before base_
    bool eof_ = false;
};

// The XML declaration, if any, and the byte order mark before it.
void read_prolog(ScanInput& input);

inline constexpr std::size_t max_attributes = 16;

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

    std::span<const Attribute> list() const noexcept { return {attributes.data(), count}; }
};

// A start tag's attributes and its end, from just after its name: the byte
// after the tag, or nullptr when the data ends inside it.
const char* read_tag_rest(const char* q, const char* e, StartTag& tag, lexer::Simd simd);

// An attribute's value with references replaced and white space normalised, as the XML parser gives it.
std::string_view value_of(const Attribute& attribute, std::string& scratch);

inline bool is_namespace_declaration(std::string_view name) noexcept {
    return name == "xmlns" || name.starts_with("xmlns:");
}

// The namespaces that the root element declares; its own must be the spreadsheet's.
void declare_root_namespaces(const StartTag& root, RootNamespaces& names);
// A prefixed name must use a prefix declared on the root; "xml" only for attributes.
inline void check_prefix(const RootNamespaces& names, std::string_view name, bool attribute) {
    const std::size_t colon = lexer::find_colon(name);
    if (colon == std::string_view::npos) {
        return;
    }
    const std::string_view prefix = name.substr(0, colon);
    const std::string_view local = name.substr(colon + 1);
    if (prefix.empty() || local.empty() || lexer::find_colon(local) != std::string_view::npos) {
        lexer::unhandled(xml::LeftReason::namespaces);
    }
    if (attribute && prefix == "xml") {
        return;
    }
    for (const std::string& declared : names.prefixes) {
        if (declared == prefix) {
            return;
        }
    }
    lexer::unhandled(xml::LeftReason::namespaces);
}

// Below the root: no namespace declarations, and only declared prefixes.
inline void check_names_below_root(const StartTag& tag, const RootNamespaces& names) {
    for (const Attribute& attribute : tag.list()) {
        if (is_namespace_declaration(attribute.name)) {
            lexer::unhandled(xml::LeftReason::namespaces);  // namespaces declared below the root
        }
        check_prefix(names, attribute.name, true);
    }
    check_prefix(names, tag.name, false);
}

// The next '<': most texts are a few characters, too short to pay for a call.
inline const char* find_markup(const char* p, const char* e) noexcept {
    constexpr std::ptrdiff_t short_text = 32;
    const char* limit = e - p > short_text ? p + short_text : e;
    for (; p < limit; ++p) {
        if (*p == '<') {
            return p;
        }
    }
    return p == e ? nullptr : static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(e - p)));
}

// One step of a scanner's loop that is not at markup: more bytes read, or the text
// up to the next '<' handed to `text`, or, at the end of the input, the rest of the
// text and then `end`. False when the input stands at a '<', which the scanner reads.
template <typename Text, typename End>
bool step_outside_markup(ScanInput& input, Text&& text, End&& end) {
    const char* p = input.at();
    const char* e = input.end();
    if (p == e) {
        if (!input.fill()) {
            end();
        }
        return true;
    }
    if (*p == '<') {
        return false;
    }
    const char* lt = find_markup(p, e);
    if (lt == nullptr) {
        if (!input.fill()) {
            text(input.at(), input.end());
            input.move_to(input.end());
            end();
        }
        return true;
    }
    text(p, lt);
    input.move_to(lt);
    return true;
}

// An end tag from its "</" at `p`: its name, and the byte after its '>', or
// nullptr when the data ends inside it.
inline const char* read_end_tag(const char* p, const char* e, std::string_view& name) {
    const char* q = lexer::scan_name(p + 2, e);
    if (q == nullptr) {
        return nullptr;
    }
    name = std::string_view(p + 2, static_cast<std::size_t>(q - p - 2));
    while (q < e && lexer::is_space(*q)) {
        ++q;
    }
    if (q == e) {
        return nullptr;
    }
    if (*q != '>') {
        lexer::unhandled(xml::LeftReason::structure);
    }
    return q + 1;
}

// Character data inside an element, all of it up to the next markup, checked as
// the XML parser checks it and handed to `emit` in pieces: runs as they stand,
// each line break as "\n", each reference decoded (into `reference`).
template <typename Emit>
void read_text(const char* p, const char* e, lexer::Simd simd, std::string& reference, Emit&& emit) {
    const char* run = p;
    const auto flush = [&](const char* upto) {
        if (upto != run) {
            emit(std::string_view(run, static_cast<std::size_t>(upto - run)));
        }
    };
    while (p < e) {
        p = lexer::find_text_stop(p, e, simd);
        if (p == e) {
            break;
        }
        switch (lexer::text_class(*p)) {
        case lexer::plain: ++p; break;
        case lexer::markup:
        case lexer::forbidden: lexer::unhandled(xml::LeftReason::text);
        case lexer::bracket:
            if (e - p >= 3 && p[1] == ']' && p[2] == '>') {
                lexer::unhandled(xml::LeftReason::text);  // "]]>" may not stand in text
            }
            ++p;
            break;
        case lexer::line:
            // A line break is one "\n", however it was stored.
            flush(p);
            emit(std::string_view("\n"));
            p += p + 1 < e && p[1] == '\n' ? 2 : 1;
            run = p;
            break;
        case lexer::reference: {
            flush(p);
            char32_t value = 0;
            p = lexer::scan_reference(p, e, value);
            if (p == nullptr) {
                lexer::unhandled(xml::LeftReason::text);
            }
            reference.clear();
            append_code_point(reference, value);
            emit(std::string_view(reference));
            run = p;
            break;
        }
        case lexer::multibyte:
            p = lexer::skip_utf8(p, e);
            if (p == nullptr) {
                lexer::unhandled(xml::LeftReason::text);
            }
            break;
        }
    }
    flush(e);
}

// What a consumer supplies (see sheet_scanner.cpp and string_scanner.cpp):
//   Element, an enumeration with `document` (outside the root) and `other`;
//   static Element classify(Element parent, std::string_view name): the meaning of an element;
//   static std::string_view name_of(Element kind): the name of an element that is not `other`;
//   static bool holds_text(Element kind): whether markup inside it is left to the XML parser;
//   static std::vector<Element> between(): the open elements where a slice is cut;
//   const char* quick(std::vector<Element>& open, const char* p, const char* e): a start tag at `p`
//       read whole in one go (its elements pushed on `open` when they stay open), or nullptr;
//   void open(Element kind, const StartTag& tag), bool close(Element kind) (true: nothing more
//       to read), void text(Element kind, std::string_view text).
template <typename Consumer>
class XmlTokenizer {
public:
    using Element = typename Consumer::Element;

    // A slice after the first starts between two rows (or items), under the
    // root that the first slice found; the first fills `root`.
    XmlTokenizer(ScanInput& input, Consumer& consumer, SlicePlace place = SlicePlace::whole,
                 RootNamespaces* root = nullptr)
        : input_(input), consumer_(consumer), place_(place), root_(root) {
        open_.reserve(32);
        if (root_ != nullptr && starts_inside()) {
            open_ = Consumer::between();
            names_ = *root_;
        }
    }

    // False when a slice turned out not to end where a cut should be.
    bool run() {
        try {
            if (!starts_inside()) {
                read_prolog(input_);
            }
            while (!done_) {
                step();
            }
        } catch (xml::LeftToParser& left) {
            left.offset = input_.offset();  // the token where the scanner stopped
            throw;
        }
        if (root_ != nullptr && !starts_inside()) {
            *root_ = names_;
        }
        return !(ends_inside() && finished_);
    }

private:
    static constexpr std::size_t max_depth = 1000;

    bool starts_inside() const noexcept { return place_ == SlicePlace::middle || place_ == SlicePlace::last; }
    bool ends_inside() const noexcept { return place_ == SlicePlace::first || place_ == SlicePlace::middle; }

    void step() {
        if (step_outside_markup(
                input_, [this](const char* p, const char* e) { characters(p, e); }, [this] { finish_input(); })) {
            return;
        }
        const char* p = input_.at();
        const char* e = input_.end();
        const char* next = nullptr;
        if (e - p < 2) {
            next = nullptr;
        } else if (p[1] == '/') {
            next = end_tag(p, e);
        } else if (p[1] == '!' || p[1] == '?') {
            lexer::unhandled(xml::LeftReason::markup);  // comment, CDATA, DOCTYPE or processing instruction
        } else {
            next = start_tag(p, e);
        }
        if (next == nullptr) {
            if (!input_.fill()) {
                lexer::unhandled(xml::LeftReason::truncated);  // the part ends inside a tag
            }
            return;
        }
        input_.move_to(next);
    }

    void finish_input() {
        if (ends_inside()) {
            // The cut must fall between two rows of the sheet's data, or between two items.
            if (open_ != Consumer::between()) {
                lexer::unhandled(xml::LeftReason::slice);
            }
        } else if (!open_.empty() || !root_closed_) {
            lexer::unhandled(xml::LeftReason::truncated);  // no root element, or one left open
        }
        done_ = true;
    }

    const char* start_tag(const char* p, const char* e) {
        if (!open_.empty()) {
            if (const char* next = consumer_.quick(open_, p, e)) {
                return next;
            }
        }
        StartTag tag;  // NOLINT(cppcoreguidelines-pro-type-member-init): filled as far as `count`
        const char* q = lexer::scan_name(p + 1, e);
        if (q == nullptr) {
            return nullptr;
        }
        tag.name = std::string_view(p + 1, static_cast<std::size_t>(q - p - 1));
        q = read_tag_rest(q, e, tag, simd_);
        if (q == nullptr) {
            return nullptr;
        }
        open(tag);
        return q;
    }

    void open(const StartTag& tag) {
        Element kind = Element::other;
        if (open_.empty()) {
            kind = Consumer::classify(Element::document, tag.name);
            if (kind == Element::other || root_closed_) {
                lexer::unhandled(xml::LeftReason::structure);
            }
            declare_root_namespaces(tag, names_);
        } else {
            const Element parent = open_.back();
            if (Consumer::holds_text(parent)) {
                lexer::unhandled(xml::LeftReason::structure);  // markup inside a cell's text
            }
            check_names_below_root(tag, names_);
            if (lexer::find_colon(tag.name) == std::string_view::npos) {
                kind = Consumer::classify(parent, tag.name);
            }
        }
        consumer_.open(kind, tag);
        if (tag.empty) {
            close(kind);
            return;
        }
        if (open_.size() == max_depth) {
            lexer::unhandled(xml::LeftReason::structure);
        }
        open_.push_back(kind);
        if (kind == Element::other) {
            other_names_.emplace_back(tag.name);
        }
    }

    const char* end_tag(const char* p, const char* e) {
        std::string_view name;
        const char* q = read_end_tag(p, e, name);
        if (q == nullptr) {
            return nullptr;
        }
        if (open_.empty()) {
            lexer::unhandled(xml::LeftReason::structure);
        }
        const Element kind = open_.back();
        if (name != (kind == Element::other ? std::string_view(other_names_.back()) : Consumer::name_of(kind))) {
            lexer::unhandled(xml::LeftReason::structure);  // end tag does not match
        }
        open_.pop_back();
        if (kind == Element::other) {
            other_names_.pop_back();
        }
        close(kind);
        return q;
    }

    void close(Element kind) {
        if (open_.empty()) {
            root_closed_ = true;
        }
        if (consumer_.close(kind)) {
            done_ = true;
            finished_ = true;
        }
    }

    void characters(const char* p, const char* e) {
        if (open_.empty()) {
            // Before and after the root element only white space may stand.
            for (; p < e; ++p) {
                if (!lexer::is_space(*p)) {
                    lexer::unhandled(xml::LeftReason::structure);
                }
            }
            return;
        }
        const Element kind = open_.back();
        read_text(p, e, simd_, reference_, [&](std::string_view text) { consumer_.text(kind, text); });
    }

    ScanInput& input_;
    Consumer& consumer_;
    SlicePlace place_;
    RootNamespaces* root_;  // for a slice: what the first slice declares
    lexer::Simd simd_ = lexer::current_simd();

    std::vector<Element> open_;             // the open elements
    std::vector<std::string> other_names_;  // the names of the open elements of kind `other`
    RootNamespaces names_;                  // what the root declares
    std::string reference_;                 // a decoded reference
    bool root_closed_ = false;
    bool done_ = false;
    bool finished_ = false;  // the consumer needs nothing more
};

// Runs `consumer` over a part, or a slice of one, from the source that builds a
// ScanInput: false when the part is to be read again in one piece (read_again.hpp);
// `hand_over`, if given, says why the part was given up.
template <typename Consumer, typename... Source>
bool tokenize(Consumer& consumer, SlicePlace place, RootNamespaces* root, xml::HandOver* hand_over,
              Source&&... source) {
    return xml::or_read_again(
        [&] {
            ScanInput input(std::forward<Source>(source)...);
            return XmlTokenizer<Consumer>(input, consumer, place, root).run();
        },
        hand_over);
}

}  // namespace workbook::xlsx

#include "workbook/xml2003/document_scanner.hpp"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/cell_text.hpp"

namespace workbook::xml2003 {

namespace {

namespace lexer = xlsx::lexer;
using lexer::is_space;
using lexer::unhandled;

class DocumentScanner {
public:
    DocumentScanner(xlsx::ScanInput& input, xml::XmlHandler& handler) : input_(input), handler_(handler) {
        open_.reserve(32);
    }

    void run() {
        try {
            xlsx::read_prolog(input_);
            if (input_.end() - input_.at() >= 2 && input_.offset() == 0 &&
                (std::memcmp(input_.at(), "\xFF\xFE", 2) == 0 || std::memcmp(input_.at(), "\xFE\xFF", 2) == 0)) {
                unhandled(xml::LeftReason::prolog);  // UTF-16, which expat reads
            }
            while (!done_) {
                step();
            }
        } catch (xml::LeftToParser& left) {
            left.offset = input_.offset();  // the token where the scanner stopped
            throw;
        }
    }

private:
    // An element's name, where it stands in names_.
    struct OpenElement {
        std::size_t offset;
        std::size_t size;
    };

    void step() {
        if (xlsx::step_outside_markup(
                input_, [this](const char* p, const char* e) { characters(p, e); }, [this] { finish_input(); })) {
            return;
        }
        const char* p = input_.at();
        const char* e = input_.end();
        const char* next = nullptr;
        if (e - p >= 2) {
            if (p[1] == '/') {
                next = end_tag(p, e);
            } else if (p[1] == '?') {
                next = instruction(p, e);
            } else if (p[1] == '!') {
                next = comment(p, e);
            } else {
                next = start_tag(p, e);
            }
        }
        if (next == nullptr) {
            if (!input_.fill()) {
                unhandled(xml::LeftReason::truncated);  // the document ends inside a tag
            }
            return;
        }
        input_.move_to(next);
    }

    void finish_input() {
        if (!open_.empty() || !root_closed_) {
            unhandled(xml::LeftReason::truncated);  // no root element, or one left open
        }
        done_ = true;
    }

    const char* start_tag(const char* p, const char* e) {
        xlsx::StartTag tag;  // NOLINT(cppcoreguidelines-pro-type-member-init): filled as far as `count`
        const char* q = lexer::scan_name(p + 1, e);
        if (q == nullptr) {
            return nullptr;
        }
        tag.name = std::string_view(p + 1, static_cast<std::size_t>(q - p - 1));
        q = xlsx::read_tag_rest(q, e, tag, simd_);
        if (q == nullptr) {
            return nullptr;
        }
        if (root_closed_ || open_.size() + 1 > static_cast<std::size_t>(xml::max_xml_depth)) {
            unhandled(xml::LeftReason::structure);  // a second root, or nesting the parser refuses
        }
        handler_.start_element(xml::XmlName{{}, tag.name}, xml::XmlAttributes(attributes_of(tag)));
        if (tag.empty) {
            close();
        } else {
            open_.push_back({names_.size(), tag.name.size()});
            names_.append(tag.name);
        }
        return q;
    }

    // The attributes as the parser gives them: name and value, NUL-terminated, in pairs, then a null.
    const char** attributes_of(const xlsx::StartTag& tag) {
        texts_.clear();
        offsets_.clear();
        for (const xlsx::Attribute& attribute : tag.list()) {
            offsets_.push_back(texts_.size());
            texts_.append(attribute.name);
            texts_.push_back('\0');
            offsets_.push_back(texts_.size());
            texts_.append(xlsx::value_of(attribute, scratch_));
            texts_.push_back('\0');
        }
        pointers_.clear();
        for (const std::size_t offset : offsets_) {
            pointers_.push_back(texts_.data() + offset);
        }
        pointers_.push_back(nullptr);
        return pointers_.data();
    }

    const char* end_tag(const char* p, const char* e) {
        std::string_view name;
        const char* q = xlsx::read_end_tag(p, e, name);
        if (q == nullptr) {
            return nullptr;
        }
        if (open_.empty()) {
            unhandled(xml::LeftReason::structure);
        }
        const OpenElement open = open_.back();
        if (name != std::string_view(names_).substr(open.offset, open.size)) {
            unhandled(xml::LeftReason::structure);  // end tag does not match
        }
        open_.pop_back();
        names_.resize(open.offset);
        close();
        return q;
    }

    void close() {
        if (open_.empty()) {
            root_closed_ = true;
        }
        handler_.end_element();
        if (handler_.finished()) {
            done_ = true;
        }
    }

    // "<?target data?>": an instruction is nothing to a spreadsheet, but it must be well-formed.
    const char* instruction(const char* p, const char* e) {
        const char* q = lexer::scan_name(p + 2, e);
        if (q == nullptr) {
            return nullptr;
        }
        const std::string_view target(p + 2, static_cast<std::size_t>(q - p - 2));
        if (lexer::find_colon(target) != std::string_view::npos) {
            unhandled(xml::LeftReason::namespaces);
        }
        if (target.size() == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' && (target[2] | 0x20) == 'l') {
            unhandled(xml::LeftReason::prolog);  // a declaration out of place, or a reserved target
        }
        if (*q == '?') {
            if (q + 1 == e) {
                return nullptr;
            }
            if (q[1] != '>') {
                unhandled(xml::LeftReason::markup);  // a target runs straight into its data
            }
            return q + 2;
        }
        if (!is_space(*q)) {
            unhandled(xml::LeftReason::markup);
        }
        return skip_to(q, e, '?');
    }

    // "<!-- text -->" or, in an element, "<![CDATA[text]]>"; a DOCTYPE is left to the parser.
    const char* comment(const char* p, const char* e) {
        constexpr std::string_view comment_opener = "<!--";
        constexpr std::string_view cdata_opener = "<![CDATA[";
        const std::string_view held(p, static_cast<std::size_t>(std::min<std::ptrdiff_t>(e - p, 9)));
        if (held.starts_with(comment_opener)) {
            return skip_to(p + comment_opener.size(), e, '-');
        }
        if (!held.starts_with(cdata_opener)) {
            if (!cdata_opener.starts_with(held) && !comment_opener.starts_with(held)) {
                unhandled(xml::LeftReason::markup);
            }
            return nullptr;  // more bytes decide
        }
        if (open_.empty()) {
            unhandled(xml::LeftReason::structure);  // CDATA outside the root
        }
        return cdata(p + cdata_opener.size(), e);
    }

    // A CDATA section's text, up to "]]>", as character data without references.
    const char* cdata(const char* q, const char* e) {
        const char* end = q;
        for (;;) {
            end = static_cast<const char*>(std::memchr(end, ']', static_cast<std::size_t>(e - end)));
            if (end == nullptr || e - end < 3) {
                return nullptr;
            }
            if (end[1] == ']' && end[2] == '>') {
                break;
            }
            ++end;
        }
        const char* run = q;
        while (q < end) {
            const char c = *q;
            if (c == '\r') {
                if (q != run) {
                    handler_.characters(std::string_view(run, static_cast<std::size_t>(q - run)));
                }
                handler_.characters("\n");
                q += q + 1 < end && q[1] == '\n' ? 2 : 1;
                run = q;
            } else if (static_cast<unsigned char>(c) >= 0x80) {
                q = lexer::skip_utf8(q, end);
                if (q == nullptr) {
                    unhandled(xml::LeftReason::text);
                }
            } else if (static_cast<unsigned char>(c) < 0x20 && !is_space(c)) {
                unhandled(xml::LeftReason::text);
            } else {
                ++q;
            }
        }
        if (end != run) {
            handler_.characters(std::string_view(run, static_cast<std::size_t>(end - run)));
        }
        return end + 3;
    }

    // Past "?>" (`mark` '?') or "-->" (`mark` '-'), checking the characters on the way;
    // nullptr when the data ends first.
    static const char* skip_to(const char* q, const char* e, char mark) {
        while (q < e) {
            const char c = *q;
            if (c == mark) {
                if (mark == '?') {
                    if (q + 1 == e) {
                        return nullptr;
                    }
                    if (q[1] == '>') {
                        return q + 2;
                    }
                } else {
                    if (e - q < 3) {
                        return nullptr;
                    }
                    if (q[1] == '-') {
                        if (q[2] != '>') {
                            unhandled(xml::LeftReason::markup);  // "--" inside a comment
                        }
                        return q + 3;
                    }
                }
                ++q;
            } else if (static_cast<unsigned char>(c) >= 0x80) {
                q = lexer::skip_utf8(q, e);
                if (q == nullptr) {
                    return nullptr;
                }
            } else if (static_cast<unsigned char>(c) < 0x20 && !is_space(c)) {
                unhandled(xml::LeftReason::text);
            } else {
                ++q;
            }
        }
        return nullptr;
    }

    void characters(const char* p, const char* e) {
        if (open_.empty()) {
            // Before and after the root element only white space may stand.
            for (; p < e; ++p) {
                if (!is_space(*p)) {
                    unhandled(xml::LeftReason::structure);
                }
            }
            return;
        }
        xlsx::read_text(p, e, simd_, reference_, [this](std::string_view text) { handler_.characters(text); });
    }

    xlsx::ScanInput& input_;
    xml::XmlHandler& handler_;
    lexer::Simd simd_ = lexer::current_simd();

    std::vector<OpenElement> open_;  // the open elements
    std::string names_;              // their names, one after another
    std::string texts_;              // a start tag's attributes, as the handler gets them
    std::vector<std::size_t> offsets_;
    std::vector<const char*> pointers_;
    std::string scratch_;    // an attribute value with references replaced
    std::string reference_;  // a decoded reference in text
    bool root_closed_ = false;
    bool done_ = false;
};

}  // namespace

void scan_document(xlsx::ScanInput& input, xml::XmlHandler& handler) {
    DocumentScanner(input, handler).run();
}

}  // namespace workbook::xml2003

#include "workbook/html/html_document.hpp"

#include <gumbo.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "workbook/error.hpp"
#include "workbook/html/nesting_check.hpp"

namespace workbook::html {

namespace {

// The parser's memory: it makes millions of small allocations, which a general
// allocator serves slowly. Small blocks come from large chunks and go back to a
// free list of their size; what is held is counted, so that the tree is charged
// as it really is.
class ParserMemory {
public:
    ParserMemory() = default;
    ParserMemory(const ParserMemory&) = delete;
    ParserMemory& operator=(const ParserMemory&) = delete;
    ParserMemory(ParserMemory&&) = delete;
    ParserMemory& operator=(ParserMemory&&) = delete;
    ~ParserMemory() = default;

    std::size_t peak() const noexcept { return peak_; }

    static void* allocate(void* userdata, std::size_t size) { return static_cast<ParserMemory*>(userdata)->take(size); }
    static void deallocate(void* userdata, void* pointer) {
        if (pointer != nullptr) {
            static_cast<ParserMemory*>(userdata)->give(static_cast<std::byte*>(pointer));
        }
    }

private:
    static constexpr std::size_t header = alignof(std::max_align_t);  // holds the block's size class
    static constexpr std::size_t classes = 7;                         // 32 to 2048 bytes
    static constexpr std::size_t large = classes;
    static constexpr std::size_t chunk_size = std::size_t{1} << 20U;

    static std::size_t class_size(std::size_t size_class) noexcept { return std::size_t{32} << size_class; }

    std::byte* take(std::size_t size) {
        const std::size_t total = size + header;
        std::size_t size_class = 0;
        while (size_class < classes && class_size(size_class) < total) {
            ++size_class;
        }
        std::byte* block = nullptr;
        if (size_class == large) {
            block = static_cast<std::byte*>(std::malloc(total));  // NOLINT(*-no-malloc,*-owning-memory)
            if (block == nullptr) {
                std::abort();  // the parser cannot fail an allocation; the budget keeps this far away
            }
            count(total);
        } else if (free_[size_class] != nullptr) {
            block = free_[size_class];
            std::memcpy(&free_[size_class], block + header, sizeof(std::byte*));
        } else {
            const std::size_t bytes = class_size(size_class);
            if (left_ < bytes) {
                chunks_.push_back(std::make_unique_for_overwrite<std::byte[]>(chunk_size));  // NOLINT(*-avoid-c-arrays)
                next_ = chunks_.back().get();
                left_ = chunk_size;
                count(chunk_size);
            }
            block = next_;
            next_ += bytes;  // NOLINT(cppcoreguidelines-pro-bounds-pointer-arithmetic)
            left_ -= bytes;
        }
        std::memcpy(block, &size_class, sizeof size_class);
        if (size_class == large) {
            std::memcpy(block + sizeof size_class, &total, sizeof total);  // NOLINT(*-pointer-arithmetic)
        }
        return block + header;  // NOLINT(cppcoreguidelines-pro-bounds-pointer-arithmetic)
    }

    void give(std::byte* pointer) noexcept {
        std::byte* block = pointer - header;  // NOLINT(cppcoreguidelines-pro-bounds-pointer-arithmetic)
        std::size_t size_class = 0;
        std::memcpy(&size_class, block, sizeof size_class);
        if (size_class == large) {
            std::size_t total = 0;
            std::memcpy(&total, block + sizeof size_class, sizeof total);  // NOLINT(*-pointer-arithmetic)
            current_ -= total;
            std::free(block);  // NOLINT(*-no-malloc,*-owning-memory)
            return;
        }
        std::memcpy(block + header, &free_[size_class], sizeof(std::byte*));  // NOLINT(*-pointer-arithmetic)
        free_[size_class] = block;
    }

    void count(std::size_t bytes) noexcept {
        current_ += bytes;
        peak_ = std::max(peak_, current_);
    }

    std::array<std::byte*, classes> free_{};
    std::vector<std::unique_ptr<std::byte[]>> chunks_;  // NOLINT(*-avoid-c-arrays)
    std::byte* next_ = nullptr;
    std::size_t left_ = 0;
    std::size_t current_ = 0;  // chunks and large blocks
    std::size_t peak_ = 0;
};

class ParsedDocument {
public:
    ParsedDocument(std::string_view utf8, ParserMemory& memory) : options_(kGumboDefaultOptions) {
        options_.allocator = ParserMemory::allocate;
        options_.deallocator = ParserMemory::deallocate;
        options_.userdata = &memory;
        options_.max_errors = 0;  // errors are not reported, so none are kept
        output_ = gumbo_parse_with_options(&options_, utf8.data(), utf8.size());
    }
    ParsedDocument(const ParsedDocument&) = delete;
    ParsedDocument& operator=(const ParsedDocument&) = delete;
    ParsedDocument(ParsedDocument&&) = delete;
    ParsedDocument& operator=(ParsedDocument&&) = delete;
    ~ParsedDocument() { gumbo_destroy_output(&options_, output_); }

    const GumboNode* root() const noexcept { return output_->document; }

private:
    GumboOptions options_;
    GumboOutput* output_ = nullptr;
};

std::string_view attribute(const GumboElement& element, const char* name) {
    const GumboAttribute* found = gumbo_get_attribute(&element.attributes, name);
    return found == nullptr ? std::string_view() : std::string_view(found->value);
}

Tag tag_of(const GumboNode& node) {
    const GumboElement& element = node.v.element;
    if (node.type == GUMBO_NODE_TEMPLATE) {
        return Tag::hidden;
    }
    if (element.tag_namespace != GUMBO_NAMESPACE_HTML) {
        return Tag::other;
    }
    switch (element.tag) {
    case GUMBO_TAG_TABLE: return Tag::table;
    case GUMBO_TAG_CAPTION: return Tag::caption;
    case GUMBO_TAG_THEAD:
    case GUMBO_TAG_TBODY:
    case GUMBO_TAG_TFOOT: return Tag::row_group;
    case GUMBO_TAG_TR: return Tag::tr;
    case GUMBO_TAG_TD:
    case GUMBO_TAG_TH: return Tag::cell;
    case GUMBO_TAG_BR: return Tag::br;
    case GUMBO_TAG_SCRIPT:
    case GUMBO_TAG_STYLE:
    case GUMBO_TAG_NOSCRIPT:
    case GUMBO_TAG_NOFRAMES:
    case GUMBO_TAG_NOEMBED:
    case GUMBO_TAG_IFRAME:
    case GUMBO_TAG_TEXTAREA:
    case GUMBO_TAG_SELECT: return Tag::hidden;
    case GUMBO_TAG_TITLE: return Tag::title;
    case GUMBO_TAG_P:
    case GUMBO_TAG_DIV:
    case GUMBO_TAG_LI:
    case GUMBO_TAG_UL:
    case GUMBO_TAG_OL:
    case GUMBO_TAG_DL:
    case GUMBO_TAG_DT:
    case GUMBO_TAG_DD:
    case GUMBO_TAG_H1:
    case GUMBO_TAG_H2:
    case GUMBO_TAG_H3:
    case GUMBO_TAG_H4:
    case GUMBO_TAG_H5:
    case GUMBO_TAG_H6:
    case GUMBO_TAG_BLOCKQUOTE:
    case GUMBO_TAG_PRE:
    case GUMBO_TAG_HR:
    case GUMBO_TAG_CENTER:
    case GUMBO_TAG_ADDRESS: return Tag::block;
    default: return Tag::other;
    }
}

bool has_children(const GumboNode& node) {
    return node.type == GUMBO_NODE_ELEMENT || node.type == GUMBO_NODE_TEMPLATE || node.type == GUMBO_NODE_DOCUMENT;
}

const GumboVector& children_of(const GumboNode& node) {
    return node.type == GUMBO_NODE_DOCUMENT ? node.v.document.children : node.v.element.children;
}

}  // namespace

void walk_document(std::string_view utf8, MemoryBudget& budget, DocumentVisitor& visitor) {
    if (utf8.size() > std::numeric_limits<unsigned int>::max() / 2) {
        throw Error(ErrorKind::too_large, "网页超过 2 GB");
    }
    check_nesting(utf8);
    BudgetCharge charge(budget, utf8.size() * tree_bytes_per_page_byte);
    ParserMemory memory;
    const ParsedDocument document(utf8, memory);
    charge.set(memory.peak());

    struct Open {
        const GumboNode* node;
        unsigned int next_child;
        Tag tag;
    };
    std::vector<Open> open;
    open.push_back({document.root(), 0, Tag::other});
    while (!open.empty()) {
        Open& top = open.back();
        const GumboVector& children = children_of(*top.node);
        if (top.next_child == children.length) {
            const Tag tag = top.tag;
            const bool element = top.node->type != GUMBO_NODE_DOCUMENT;
            open.pop_back();
            if (element) {
                visitor.leave(tag);
            }
            continue;
        }
        const auto* child = static_cast<const GumboNode*>(children.data[top.next_child++]);
        switch (child->type) {
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_WHITESPACE:
        case GUMBO_NODE_CDATA: visitor.text(child->v.text.text); break;
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE: {
            Element element;
            element.tag = tag_of(*child);
            element.offset = child->v.element.start_pos.offset;
            if (element.tag == Tag::cell) {
                element.colspan = attribute(child->v.element, "colspan");
                element.rowspan = attribute(child->v.element, "rowspan");
            }
            if (visitor.enter(element) && has_children(*child)) {
                open.push_back({child, 0, element.tag});
            }
            break;
        }
        default: break;  // comments and the doctype are never shown
        }
    }
}

}  // namespace workbook::html

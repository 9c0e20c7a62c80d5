/*
 * Walks an HTML page's elements and text in document order for a DocumentVisitor. walk_document
 * refuses pages past the size limit and, unless the route asks for the reference reading, tries
 * the fast simple-page reading first. When that reading hands the page back, it either throws in
 * strict mode or falls back to the gumbo tree, and on route.paths it notes which reading read the
 * part. walk_tree checks nesting, charges the budget before parsing, then visits the tree with an
 * explicit stack, calling enter, text and leave.
 */
#include "workbook/html/html_document.hpp"

#include <limits>
#include <vector>

#include "workbook/error.hpp"
#include "workbook/html/gumbo_tree.hpp"
#include "workbook/html/nesting_check.hpp"
#include "workbook/html/simple_page.hpp"

namespace workbook::html {

namespace {

std::string_view attribute(const GumboElement& element, const char* name) {
    const GumboAttribute* found = gumbo_get_attribute(&element.attributes, name);
    // An absent attribute and an empty one both give an empty view, so the visitor cannot tell
    // them apart.
    return found == nullptr ? std::string_view() : std::string_view(found->value);
}

Tag tag_of(const GumboNode& node) {
    const GumboElement& element = node.v.element;
    // Checked before the namespace, so a template and everything inside it are hidden whatever
    // namespace it has.
    if (node.type == GUMBO_NODE_TEMPLATE) {
        return Tag::hidden;
    }
    // Elements outside the HTML namespace, such as SVG or MathML, count as other even where their
    // tag enum matches an HTML tag.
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

// Only these node types hold a children vector; for any other type, children_of would read the
// wrong member of the node's union.
bool has_children(const GumboNode& node) {
    return node.type == GUMBO_NODE_ELEMENT || node.type == GUMBO_NODE_TEMPLATE || node.type == GUMBO_NODE_DOCUMENT;
}

const GumboVector& children_of(const GumboNode& node) {
    return node.type == GUMBO_NODE_DOCUMENT ? node.v.document.children : node.v.element.children;
}

void walk_tree(std::string_view utf8, MemoryBudget& budget, DocumentVisitor& visitor) {
    check_nesting(utf8);
    // The estimate is charged before parsing and is held until the walk returns, covering the
    // tree's whole life: a 1,000,000-byte page charges 24,000,000 bytes in the allocator build and
    // 40,000,000 in the other.
    BudgetCharge charge(budget, utf8.size() * GumboTree::bytes_per_page_byte);
    const GumboTree document(utf8);
    // Only the allocator build measures a peak, and it replaces the estimate with what the tree
    // really took.
    if (const auto peak = document.measured_peak()) {
        charge.set(*peak);
    }

    // Each open node keeps the index of its next child, so the walk's depth lives in a vector and
    // not on the call stack.
    struct Open {
        const GumboNode* node;
        unsigned int next_child;
        Tag tag;
    };
    std::vector<Open> open;
    open.push_back({&document.root(), 0, Tag::other});
    while (!open.empty()) {
        Open& top = open.back();
        const GumboVector& children = children_of(*top.node);
        // Every child has been visited: the node closes, and the document root gets no leave
        // because it was never entered.
        if (top.next_child == children.length) {
            // Copied before pop_back, which destroys the element that top refers to.
            const Tag tag = top.tag;
            const bool element = top.node->type != GUMBO_NODE_DOCUMENT;
            open.pop_back();
            if (element) {
                visitor.leave(tag);
            }
            continue;
        }
        // The index advances here because a later push_back may reallocate the vector, after which
        // top must not be used.
        const auto* child = static_cast<const GumboNode*>(children.data[top.next_child++]);
        switch (child->type) {
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_WHITESPACE:
        // Whitespace and CDATA are handed on as text like any other text node.
        case GUMBO_NODE_CDATA: visitor.text(child->v.text.text); break;
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE: {
            Element element;
            element.tag = tag_of(*child);
            // The element's byte offset in the page, as gumbo recorded it.
            element.offset = child->v.element.start_pos.offset;
            if (element.tag == Tag::cell) {
                element.colspan = attribute(child->v.element, "colspan");
                element.rowspan = attribute(child->v.element, "rowspan");
            }
            // When the visitor declines an element, its subtree is skipped and it gets no matching
            // leave.
            if (visitor.enter(element) && has_children(*child)) {
                open.push_back({child, 0, element.tag});
            }
            break;
        }
        default: break;  // comments and the doctype are never shown
        }
    }
}

}  // namespace

void walk_document(std::string_view utf8, MemoryBudget& budget, DocumentVisitor& visitor) {
    // The same walk with a default-constructed PageRoute.
    walk_document(utf8, budget, visitor, PageRoute{});
}

void walk_document(std::string_view utf8, MemoryBudget& budget, DocumentVisitor& visitor, const PageRoute& route) {
    // The limit is half the largest unsigned int: 4,294,967,295 / 2 gives 2,147,483,647 bytes, the
    // 2 GB that the message names.
    if (utf8.size() > std::numeric_limits<unsigned int>::max() / 2) {
        throw Error(ErrorKind::too_large, "网页超过 2 GB");
    }
    std::string handed_over;
    if (route.choice.reading != PathChoice::Reading::reference) {
        const std::optional<LeftPage> left = walk_simple_page(utf8, budget, visitor);
        // No LeftPage means the fast reading read the whole page, so the tree is never built.
        if (!left) {
            if (route.paths != nullptr) {
                route.paths->note(route.part, "fast");
            }
            return;
        }
        // The reason and byte offset where the fast reading stopped go on the error's trace or
        // into the note.
        handed_over = "fast reading left it: " + left->reason + " at byte " + std::to_string(left->offset);
        // In strict mode the page must be read the fast way or not at all.
        if (route.choice.strict) {
            throw with_context(Error(ErrorKind::unsupported, "网页超出快速读取的范围"), handed_over);
        }
    }
    // The handover text is empty when the reference reading was chosen from the start.
    if (route.paths != nullptr) {
        route.paths->note(route.part, "gumbo", handed_over);
    }
    walk_tree(utf8, budget, visitor);
}

}  // namespace workbook::html

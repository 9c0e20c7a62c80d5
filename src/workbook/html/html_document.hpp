// A web page parsed as a browser parses it (unclosed cells and rows, missing
// tbody, stray end tags, upper case), walked in document order. The one place
// that knows the HTML parser.
#pragma once

#include <string_view>

#include "workbook/memory_budget.hpp"
#include "workbook/read_paths.hpp"

namespace workbook::html {

// The elements that tables and their shown text are made of; every other is `other`.
enum class Tag {
    table,
    caption,
    row_group,  // thead, tbody, tfoot
    tr,
    cell,  // td, th
    br,
    hidden,  // script, style, template, noscript...: never shown as text
    title,
    block,  // p, div, li, h1...: its content stands on lines of its own
    other,
};

struct Element {
    Tag tag = Tag::other;
    // Of a cell, as written; empty when absent.
    std::string_view colspan;
    std::string_view rowspan;
    std::size_t offset = 0;  // of its start tag in the page
};

class DocumentVisitor {
public:
    DocumentVisitor() = default;
    DocumentVisitor(const DocumentVisitor&) = delete;
    DocumentVisitor& operator=(const DocumentVisitor&) = delete;
    DocumentVisitor(DocumentVisitor&&) = delete;
    DocumentVisitor& operator=(DocumentVisitor&&) = delete;
    virtual ~DocumentVisitor() = default;

    // False to pass over the element's content; leave() is then not called for it.
    virtual bool enter(const Element& element) = 0;
    virtual void leave(Tag tag) = 0;
    // Text as the page holds it, entities decoded, whitespace not yet collapsed.
    virtual void text(std::string_view utf8) = 0;
};

// Which reading walks a page, and where that is noted.
struct PageRoute {
    PathChoice choice{};         // `reference`: the parser alone; `strict`: no parser after the fast reading
    ReadPaths* paths = nullptr;  // null for no one
    std::string_view part = "page";
};

// Walks the page `utf8` as the parser's tree, however deep, without recursion.
// The markup that exports are made of is followed without building the tree
// (simple_page.hpp); any other page is parsed, and the parser's tree is charged
// to `budget` while it lives (Error too_large beforehand when its estimate
// would not fit).
void walk_document(std::string_view utf8, MemoryBudget& budget, DocumentVisitor& visitor);
void walk_document(std::string_view utf8, MemoryBudget& budget, DocumentVisitor& visitor, const PageRoute& route);

}  // namespace workbook::html

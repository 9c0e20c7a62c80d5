// The fast reading of a page: the simple markup of exports followed token by
// token (simple_tokens, simple_tree) with no tree built. A page is read this way
// only when all of it is proved first by a dry run that calls no visitor, so a
// page left to the parser has had nothing read from it yet.
#pragma once

#include <optional>
#include <string_view>

#include "workbook/html/html_document.hpp"
#include "workbook/html/simple_tokens.hpp"
#include "workbook/memory_budget.hpp"

namespace workbook::html {

// Walks the page as walk_document does over the parser's tree, or returns why
// it was left (no visitor call made then).
std::optional<LeftPage> walk_simple_page(std::string_view utf8, MemoryBudget& budget, DocumentVisitor& visitor);

}  // namespace workbook::html

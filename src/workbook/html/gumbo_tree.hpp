// The parser's tree of one page. The one place where the two builds of gumbo that
// the program is made with differ: Debian's libgumbo (Linux) takes an allocator,
// so its tree comes from a pool and is measured; the fork of it that the Windows
// build compiles (from ruby-nokogiri's sources) allocates on its own, so its tree
// is bounded by the estimate charged before parsing, which is set high enough for
// that (the fork aborts when an allocation fails).
#pragma once

#include <gumbo.h>

#include <cstddef>
#include <optional>
#include <string_view>

#include "workbook/html/parser_memory.hpp"

namespace workbook::html {

class GumboTree {
public:
    // What the tree takes per byte of page, to judge a page before parsing it. Measured:
    // libgumbo's pool about 20 to 24 on exports; the fork 27 on a bank's export and 37
    // on a table of one-character cells.
    static const std::size_t bytes_per_page_byte;

    // Throws Error(too_large) when the parser gave up before the end of the page.
    explicit GumboTree(std::string_view utf8);
    GumboTree(const GumboTree&) = delete;
    GumboTree& operator=(const GumboTree&) = delete;
    GumboTree(GumboTree&&) = delete;
    GumboTree& operator=(GumboTree&&) = delete;
    ~GumboTree();

    const GumboNode& root() const noexcept { return *output_->document; }

    // What the tree took at most, where the parser lets that be measured.
    std::optional<std::size_t> measured_peak() const noexcept;

private:
    ParserMemory memory_;
    GumboOutput* output_ = nullptr;
};

}  // namespace workbook::html

// A cell's text as a browser shows it: runs of whitespace (and no-break spaces)
// are one space, leading and trailing ones go, <br> is a line break, and blocks
// stand on lines of their own.
#pragma once

#include <string>
#include <string_view>

namespace workbook::html {

class ShownText {
public:
    void text(std::string_view utf8);
    void line_break();
    // The start or the end of a block: what follows starts a new line.
    void block_edge() noexcept { block_ = true; }
    // Text already as shown (a nested table's), on lines of its own.
    void add_block(std::string_view shown);

    // The text, trimmed; the builder is empty again.
    std::string take();

private:
    void before_content();

    std::string out_;
    bool space_ = false;          // whitespace since the last character
    bool block_ = false;          // a block edge since the last character
    bool ends_in_break_ = false;  // the last thing was a <br>
};

}  // namespace workbook::html

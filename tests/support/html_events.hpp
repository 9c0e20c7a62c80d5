// A web page walked by the HTML parser and by the fast reading, each walk written
// down call by call, to compare them (the HTML tests and the page fuzzer).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "workbook/html/html_document.hpp"
#include "workbook/html/simple_page.hpp"

namespace test_support {

inline const char* html_tag_name(workbook::html::Tag tag) {
    using workbook::html::Tag;
    switch (tag) {
    case Tag::table: return "table";
    case Tag::caption: return "caption";
    case Tag::row_group: return "rowgroup";
    case Tag::tr: return "tr";
    case Tag::cell: return "cell";
    case Tag::br: return "br";
    case Tag::hidden: return "hidden";
    case Tag::title: return "title";
    case Tag::block: return "block";
    case Tag::other: return "other";
    }
    return "?";
}

// Writes down every call. The offset is kept for the elements of tables (the
// page's rows move the progress on); of html, head and body, which a page may
// leave out, it is where the parser happens to be then.
class EventRecorder final : public workbook::html::DocumentVisitor {
public:
    explicit EventRecorder(bool pass_over_hidden) : pass_over_hidden_(pass_over_hidden) {}

    bool enter(const workbook::html::Element& element) override {
        using workbook::html::Tag;
        events += "<";
        events += html_tag_name(element.tag);
        if (element.tag == Tag::table || element.tag == Tag::cell || element.tag == Tag::tr ||
            element.tag == Tag::row_group) {
            events += "@" + std::to_string(element.offset);
        }
        if (element.tag == Tag::cell) {
            events += " colspan=" + std::string(element.colspan) + " rowspan=" + std::string(element.rowspan);
        }
        events += ">";
        return !(pass_over_hidden_ && (element.tag == Tag::hidden || element.tag == Tag::title));
    }
    void leave(workbook::html::Tag tag) override {
        events += "</";
        events += html_tag_name(tag);
        events += ">";
    }
    void text(std::string_view utf8) override {
        events += "[";
        events += utf8;
        events += "]";
    }

    std::string events;

private:
    bool pass_over_hidden_;
};

struct BothWalks {
    std::string parser;
    std::optional<workbook::html::LeftPage> left;  // why the fast reading left the page
    std::string fast;                              // empty when it left it
};

// Throws what the parser's walk throws (a page nested too deep, past the budget).
inline BothWalks walk_both(std::string_view page, workbook::MemoryBudget& budget, bool pass_over_hidden) {
    BothWalks walks;
    EventRecorder parser(pass_over_hidden);
    workbook::html::walk_document(page, budget, parser,
                                  workbook::html::PageRoute{{workbook::PathChoice::Reading::reference}});
    walks.parser = std::move(parser.events);
    EventRecorder fast(pass_over_hidden);
    walks.left = workbook::html::walk_simple_page(page, budget, fast);
    walks.fast = std::move(fast.events);
    return walks;
}

}  // namespace test_support

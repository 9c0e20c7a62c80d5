// A few lines that write test pages, and the check of a page against its CSV.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "support/table_csv.hpp"
#include "workbook/error.hpp"
#include "workbook/format_reader.hpp"
#include "workbook/html/html_reader.hpp"

namespace html_test {

inline std::string page(std::string_view body, std::string_view head = {}) {
    return "<!DOCTYPE html>\n<html><head>" + std::string(head) + "</head><body>" + std::string(body) +
           "</body></html>\n";
}

// One table of rows of <td> cells: "a|b~c|d" is two rows of two cells.
inline std::string table(std::string_view rows) {
    std::string out = "<table><tr><td>";
    for (const char c : rows) {
        if (c == '|') {
            out += "</td><td>";
        } else if (c == '~') {
            out += "</td></tr><tr><td>";
        } else {
            out += c;
        }
    }
    return out + "</td></tr></table>";
}

inline std::span<const std::byte> bytes_of(const std::string& text) {
    return std::as_bytes(std::span(text.data(), text.size()));
}

inline workbook::Table read_page(const std::string& content, workbook::SheetChoice sheet = {},
                                 std::string* found = nullptr, workbook::PathChoice path = {}) {
    workbook::MemoryBudget budget(std::size_t{256} << 20U);
    workbook::SheetRequest request{budget, std::move(sheet)};
    request.found = found;
    request.path = path;
    return workbook::read_with(workbook::html::reader, workbook::Source::memory(bytes_of(content)), request);
}

inline std::vector<std::string> sheet_names(const std::string& content) {
    workbook::MemoryBudget budget(std::size_t{256} << 20U);
    return workbook::html::reader.sheet_names(workbook::Source::memory(bytes_of(content)), budget);
}

struct PageCase {
    const char* name;
    std::string content;
    std::string csv;
};

// Each page is read twice: as usual (the fast reading where it takes the page) and
// by the HTML parser alone.
inline void expect_cases(std::span<const PageCase> cases) {
    const workbook::PathChoice parser_alone{workbook::PathChoice::Reading::reference};
    for (const PageCase& c : cases) {
        for (const workbook::PathChoice& path : {workbook::PathChoice{}, parser_alone}) {
            try {
                EXPECT_EQ(test_support::table_csv(read_page(c.content, {}, nullptr, path)), c.csv)
                    << c.name << (path == parser_alone ? " (parser alone)" : "");
            } catch (const workbook::Error& error) {
                ADD_FAILURE() << c.name << ": " << error.message();
            }
        }
    }
}

}  // namespace html_test

// Part names as real producers spell them: zip entries with backslashes or in
// another letter case are the same parts, and relationship targets find them the
// same way; two entries that are one part make the package ambiguous.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "support/xlsx_builder.hpp"
#include "workbook/error.hpp"
#include "workbook/memory_budget.hpp"
#include "workbook/xlsx/xlsx_reader.hpp"
#include "xlsx/table_grid.hpp"

namespace {

using test_support::Grid;
using test_support::XlsxBuilder;
using workbook::ErrorKind;

// 64 shifted left by 20, i.e. 64 MiB, the memory budget each read gets.
constexpr std::size_t test_budget = 64U << 20U;

// Prefix that relationship() puts before a short type such as "worksheet" to make the full
// relationship type.
constexpr std::string_view rel_type = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// Each call makes a fresh budget, so what one read uses never counts against another; a refused
// package comes out of this call as a thrown workbook::Error.
workbook::Table read_table(const std::string& package) {
    workbook::MemoryBudget budget(test_budget);
    // std::as_bytes views the string's characters as bytes, so the string must outlive the read,
    // which holds because read_with returns before the caller's string goes away.
    return workbook::read_with(workbook::xlsx::reader, workbook::Source::memory(std::as_bytes(std::span(package))),
                               {budget});
}

// Pastes id, type and target into the attributes as given, with no escaping, so a target must not
// hold quotes or ampersands.
std::string relationship(const std::string& id, const std::string& type, const std::string& target) {
    return "<Relationship Id=\"" + id + "\" Type=\"" + std::string(rel_type) + type + "\" Target=\"" + target + "\"/>";
}

// A workbook whose every part is read: a shared string, a date through the styles.
XlsxBuilder strings_and_dates() {
    // A1 has t="s" and value 0, the index of the only shared string; B1 has s="1", choosing the
    // second entry of cell_formats, 14, so its serial 45000 shows as the date in
    // strings_and_dates_grid. A misspelt part that failed to resolve would change this table.
    return XlsxBuilder()
        .shared_strings("<si><t>共享</t></si>")
        .cell_formats({0, 14})
        .sheet_data(R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" s="1"><v>45000</v></c></row>)");
}

// The one table every spelling case must read to: one row, the shared string and then the date.
Grid strings_and_dates_grid() {
    return {{"共享", "2023-03-15"}};
}

// Works on a copy, e.g. "xl/workbook.xml" becomes "xl\\workbook.xml".
std::string with_backslashes(std::string_view name) {
    std::string out(name);
    std::ranges::replace(out, '/', '\\');
    return out;
}

// Works on a copy, e.g. "xl/workbook.xml" becomes "XL/WORKBOOK.XML".
std::string upper_case(std::string_view name) {
    std::string out(name);
    std::ranges::transform(out, out.begin(), [](char c) { return static_cast<char>(std::toupper(c)); });
    return out;
}

// The factory is called inside the test body, so each package is built only when its case runs.
struct SpellingCase {
    std::string name;
    std::function<XlsxBuilder()> package;
};

// Lets gtest print a case by its name in failure messages.
std::ostream& operator<<(std::ostream& out, const SpellingCase& c) {
    return out << c.name;
}

class PartSpellings : public testing::TestWithParam<SpellingCase> {};

// Every way of spelling the entries must give exactly the table of the plainly spelt package.
TEST_P(PartSpellings, AreTheSameParts) {
    EXPECT_EQ(test_support::table_grid(read_table(GetParam().package().bytes())), strings_and_dates_grid());
}

// The last argument names each instance after its case, so case names must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    xlsx_part_names, PartSpellings,
    testing::Values(
        SpellingCase{"entries_with_backslashes", [] { return strings_and_dates().entry_names(with_backslashes); }},
        SpellingCase{"only_the_worksheet_with_backslashes",
                     [] {
                         // Only the worksheet entry gets backslashes, so one package mixes both
                         // separators.
                         return strings_and_dates().entry_names([](std::string_view name) {
                             return name == "xl/worksheets/sheet1.xml" ? with_backslashes(name) : std::string(name);
                         });
                     }},
        SpellingCase{"entries_in_upper_case", [] { return strings_and_dates().entry_names(upper_case); }},
        SpellingCase{"entries_in_upper_case_with_backslashes",
                     [] {
                         // The two changes touch different characters, so applying them in either
                         // order gives the same name.
                         return strings_and_dates().entry_names(
                             [](std::string_view name) { return upper_case(with_backslashes(name)); });
                     }},
        SpellingCase{"entries_as_some_tools_spell_them",
                     [] {
                         // Respells three entries, the content types part among them, each in its
                         // own mix of cases, and leaves all others as written.
                         return strings_and_dates().entry_names([](std::string_view name) -> std::string {
                             if (name == "[Content_Types].xml") {
                                 return "[content_types].xml";
                             }
                             if (name == "xl/sharedStrings.xml") {
                                 return "xl/SharedStrings.xml";
                             }
                             if (name == "xl/workbook.xml") {
                                 return "XL/Workbook.xml";
                             }
                             return std::string(name);
                         });
                     }},
        SpellingCase{"targets_with_backslashes_and_other_case",
                     [] {
                         const std::string package_rels_ns =
                             "http://schemas.openxmlformats.org/package/2006/relationships";
                         // Entry names stay plain while both relationship parts are replaced, so
                         // only the targets are odd: "..\\xl\\Styles.xml" goes from the workbook's
                         // folder up to the root and back into xl, "\\XL\\Workbook.xml" starts at
                         // the root, and ".\\SHAREDSTRINGS.xml" stays in xl.
                         return strings_and_dates()
                             .part("_rels/.rels", "<Relationships xmlns=\"" + package_rels_ns + "\">" +
                                                      relationship("rId1", "officeDocument", "\\XL\\Workbook.xml") +
                                                      "</Relationships>")
                             .part("xl/_rels/workbook.xml.rels",
                                   "<Relationships xmlns=\"" + package_rels_ns + "\">" +
                                       relationship("rId1", "worksheet", "Worksheets\\Sheet1.XML") +
                                       relationship("rId2", "sharedStrings", ".\\SHAREDSTRINGS.xml") +
                                       relationship("rId3", "styles", "..\\xl\\Styles.xml") + "</Relationships>");
                     }}),
    [](const testing::TestParamInfo<SpellingCase>& info) { return info.param.name; });

// ---- one part, two entries -------------------------------------------------------

struct AmbiguousCase {
    std::string name;
    std::function<XlsxBuilder()> package;
    std::string part;  // the part that the error names
};

std::ostream& operator<<(std::ostream& out, const AmbiguousCase& c) {
    return out << c.name;
}

class AmbiguousPackages : public testing::TestWithParam<AmbiguousCase> {};

// Any read without an error hits FAIL; an exception of another type escapes the try and also fails
// the test.
TEST_P(AmbiguousPackages, AreRefusedAsDamagedNamingThePart) {
    const AmbiguousCase& c = GetParam();
    try {
        read_table(c.package().bytes());
        FAIL() << "no error";
    } catch (const workbook::Error& error) {
        EXPECT_EQ(error.kind(), ErrorKind::damaged) << error.message();
        // Every case here expects the same cause text, whichever spellings clash.
        EXPECT_EQ(error.cause(), "压缩包中有重复的部件");
        // ASSERT stops the test here, so back() is never called on an empty trace.
        ASSERT_FALSE(error.trace().empty());
        // In every case below the expected name is the spelling of the entry the builder wrote
        // first, never that of the added extra entry.
        EXPECT_EQ(error.trace().back(), "part " + c.part);
    }
}

// The second worksheet entry shows another table than the first.
XlsxBuilder second_sheet_entry(std::string name) {
    // The extra entry's A1 holds 666, unlike the first worksheet, so reading either entry alone
    // would give another table; the reader must refuse instead of choosing.
    return strings_and_dates().extra_entry(
        std::move(name), "<worksheet xmlns=\"" + std::string(test_support::xlsx_main_ns) +
                             R"("><sheetData><row r="1"><c r="A1"><v>666</v></c></row></sheetData></worksheet>)");
}

INSTANTIATE_TEST_SUITE_P(
    xlsx_part_names, AmbiguousPackages,
    testing::Values(
        AmbiguousCase{"same_name_twice", [] { return second_sheet_entry("xl/worksheets/sheet1.xml"); },
                      "xl/worksheets/sheet1.xml"},
        AmbiguousCase{"names_that_differ_in_case", [] { return second_sheet_entry("XL/Worksheets/Sheet1.xml"); },
                      "xl/worksheets/sheet1.xml"},
        AmbiguousCase{"slashes_and_backslashes", [] { return second_sheet_entry("xl\\worksheets\\sheet1.xml"); },
                      "xl/worksheets/sheet1.xml"},
        AmbiguousCase{"both_spelt_otherwise",
                      [] {
                          // Neither entry keeps the plain name: the first is upper-cased, the
                          // extra one has backslashes and mixed case, and the error names the
                          // first spelling as it was written.
                          return strings_and_dates()
                              .entry_names([](std::string_view name) {
                                  return name == "xl/worksheets/sheet1.xml" ? upper_case(name) : std::string(name);
                              })
                              .extra_entry("xl\\worksheets\\SHEET1.xml", "<worksheet/>");
                      },
                      "XL/WORKSHEETS/SHEET1.XML"},
        AmbiguousCase{
            "a_part_that_is_not_read",
            [] { return strings_and_dates().part("docProps/app.xml", "<a/>").extra_entry("docProps/App.xml", "<b/>"); },
            "docProps/app.xml"},
        AmbiguousCase{"content_types_twice",
                      [] { return strings_and_dates().extra_entry("[content_types].xml", "<Types/>"); },
                      "[Content_Types].xml"}),
    [](const testing::TestParamInfo<AmbiguousCase>& info) { return info.param.name; });

// The two folder entries are empty and one spelling apart, yet they must not count as a duplicate
// part or disturb the table.
TEST(xlsx_part_names, FolderEntriesAreNoParts) {
    // Some tools store each folder as an entry of its own, in either spelling.
    const XlsxBuilder builder = strings_and_dates().extra_entry("xl/", "").extra_entry("XL\\", "");
    EXPECT_EQ(test_support::table_grid(read_table(builder.bytes())), strings_and_dates_grid());
}

}  // namespace

// The fast worksheet scanner against the XML parser, which is the reference:
// every document is read both ways and must give the same table or the same
// kind of failure. Documents as spreadsheet programs write them must be read by
// the scanner itself; unusual ones it must leave to the parser; and it must
// never accept what the parser refuses, whatever the size of the reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "support/xlsx_builder.hpp"
#include "workbook/cell_text.hpp"
#include "workbook/error.hpp"
#include "workbook/memory_budget.hpp"
#include "workbook/xlsx/read_ahead.hpp"
#include "workbook/xlsx/shared_strings.hpp"
#include "workbook/xlsx/sheet_scanner.hpp"
#include "workbook/xlsx/styles.hpp"
#include "workbook/xlsx/worksheet_reader.hpp"
#include "workbook/xlsx/xlsx_reader.hpp"
#include "workbook/xlsx/zip_archive.hpp"
#include "xlsx/table_grid.hpp"

namespace {

using test_support::Grid;
using test_support::XlsxBuilder;
using workbook::ErrorKind;
using workbook::xlsx::SheetParser;

constexpr std::string_view declaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
constexpr std::string_view excel_root =
    R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" )"
    R"(xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" mc:Ignorable="x14ac" )"
    R"(xmlns:x14ac="http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac">)";

// A worksheet part with the usual declaration and root around `body`.
std::string sheet(std::string_view body) {
    return std::string(declaration) + "\r\n" + std::string(excel_root) + std::string(body) + "</worksheet>";
}

std::string rows(std::string_view rows_xml) {
    return sheet("<sheetData>" + std::string(rows_xml) + "</sheetData>");
}

// What reading gave: the table, or the kind of failure.
struct Outcome {
    std::optional<Grid> grid;
    std::optional<ErrorKind> error;
    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
    if (outcome.error) {
        return out << "error " << workbook::kind_name(*outcome.error);
    }
    out << "table";
    for (const auto& row : *outcome.grid) {
        out << "\n ";
        for (const auto& cell : row) {
            out << " [" << cell << "]";
        }
    }
    return out;
}

const std::string shared_items = "<si><t>甲</t></si><si><t>b, \"c\"</t></si>";

// The package around a worksheet part, with two shared strings and styles 0 general, 1 date, 2 date-time.
class Package {
public:
    explicit Package(std::string worksheet)
        : bytes_(XlsxBuilder()
                     .part("xl/worksheets/sheet1.xml", std::move(worksheet))
                     .shared_strings(shared_items)
                     .cell_formats({0, 14, 22})
                     .bytes()),
          archive_(workbook::xlsx::ZipArchive::open_memory(std::as_bytes(std::span(bytes_)))),
          strings_(workbook::xlsx::SharedStrings::read(archive_, *archive_.find("xl/sharedStrings.xml"),
                                                       "xl/sharedStrings.xml", budget_)),
          styles_(
              workbook::xlsx::CellStyles::read(archive_, *archive_.find("xl/styles.xml"), "xl/styles.xml", budget_)) {}

    workbook::xlsx::WorksheetContext context() const { return {strings_, styles_, false}; }
    const workbook::xlsx::ZipArchive& archive() const { return archive_; }
    std::uint64_t sheet_entry() const { return *archive_.find("xl/worksheets/sheet1.xml"); }

    // Reads the worksheet as the reader does, or with the XML parser alone.
    Outcome read(SheetParser parser, std::optional<SheetParser>* used = nullptr,
                 const workbook::xlsx::SliceOptions& slicing = {}, std::size_t budget_bytes = 64U << 20U) {
        workbook::MemoryBudget budget(budget_bytes);
        workbook::TableBuilder table(budget);
        try {
            const SheetParser by =
                workbook::xlsx::read_worksheet(archive_, *archive_.find("xl/worksheets/sheet1.xml"),
                                               "xl/worksheets/sheet1.xml", context(), table, budget, parser, slicing);
            if (used != nullptr) {
                *used = by;
            }
        } catch (const workbook::Error& error) {
            return {std::nullopt, error.kind()};
        }
        return {test_support::table_grid(std::move(table).finish()), std::nullopt};
    }

private:
    std::string bytes_;
    workbook::MemoryBudget budget_{64U << 20U};
    workbook::xlsx::ZipArchive archive_;
    workbook::xlsx::SharedStrings strings_;
    workbook::xlsx::CellStyles styles_;
};

// The scanner alone on `xml`, handed over `chunk` bytes at a time, directly or
// through a read-ahead with buffers of that size whose bytes it scans in place:
// the table, or nothing when it left the part.
std::optional<Grid> scan_in_chunks(const Package& package, const std::string& xml, std::size_t chunk,
                                   bool read_ahead = false) {
    workbook::MemoryBudget budget(64U << 20U);
    workbook::TableBuilder table(budget);
    workbook::xlsx::SheetCells cells(package.context(), table, budget);
    std::size_t offset = 0;
    const auto read = [&](std::span<char> buffer) {
        const std::size_t count = std::min({chunk, buffer.size(), xml.size() - offset});
        std::memcpy(buffer.data(), xml.data() + offset, count);
        offset += count;
        return count;
    };
    bool scanned = false;
    if (read_ahead) {
        workbook::xlsx::ReadAhead ahead(read, chunk, 3);
        scanned = workbook::xlsx::scan_worksheet(ahead, cells, budget);
    } else {
        scanned = workbook::xlsx::scan_worksheet(read, cells, budget);
    }
    if (!scanned) {
        return std::nullopt;
    }
    return test_support::table_grid(std::move(table).finish());
}

enum class Expect {
    scanned,  // the scanner reads it
    left,     // well-formed, but left to the XML parser
    refused,  // both fail
};

struct DocumentCase {
    std::string name;
    std::string xml;
    Expect expect;
};

std::ostream& operator<<(std::ostream& out, const DocumentCase& c) {
    return out << c.name;
}

class XlsxScanner : public testing::TestWithParam<DocumentCase> {};

TEST_P(XlsxScanner, AgreesWithTheXmlParser) {
    const DocumentCase& c = GetParam();
    Package package(c.xml);
    const Outcome reference = package.read(SheetParser::xml_parser);
    std::optional<SheetParser> used;
    const Outcome fast = package.read(SheetParser::scanner_first, &used);
    EXPECT_EQ(fast, reference);
    switch (c.expect) {
    case Expect::scanned:
        EXPECT_FALSE(reference.error) << reference;
        EXPECT_EQ(used, SheetParser::scanner_first);
        break;
    case Expect::left:
        EXPECT_FALSE(reference.error) << reference;
        EXPECT_EQ(used, SheetParser::xml_parser);
        break;
    case Expect::refused: EXPECT_EQ(reference.error, ErrorKind::damaged) << reference; break;
    }
}

// Every token boundary falls on a read boundary for some chunk size.
TEST_P(XlsxScanner, GivesTheSameResultForAnySizeOfRead) {
    const DocumentCase& c = GetParam();
    Package package(c.xml);
    const Outcome reference = package.read(SheetParser::xml_parser);
    for (const bool read_ahead : {false, true}) {
        for (const std::size_t chunk : {1, 2, 3, 5, 7, 64, 1 << 20}) {
            const std::optional<Grid> scanned = scan_in_chunks(package, c.xml, chunk, read_ahead);
            const std::string where = "chunk " + std::to_string(chunk) + (read_ahead ? " lent" : " copied");
            if (c.expect == Expect::scanned) {
                ASSERT_TRUE(scanned) << where;
                EXPECT_EQ(*scanned, reference.grid) << where;
            } else {
                EXPECT_FALSE(scanned) << where;
            }
        }
    }
}

// Slices so small that most cuts fall at every row, read by three threads.
workbook::xlsx::SliceOptions tiny_slices(std::size_t size) {
    return {.threads = 3, .slice_size = size, .max_slice = 4096, .min_part_size = 0};
}

// Cut at rows and read on several threads, a part gives what it gives in one
// piece: the same table, or the same kind of failure.
TEST_P(XlsxScanner, GivesTheSameResultInSlices) {
    const DocumentCase& c = GetParam();
    Package package(c.xml);
    const Outcome reference = package.read(SheetParser::xml_parser);
    for (const std::size_t size : {1, 40, 300}) {
        EXPECT_EQ(package.read(SheetParser::scanner_first, nullptr, tiny_slices(size)), reference)
            << "slices of " << size;
    }
}

const std::string excel_rows =
    R"(<row r="1" spans="1:6" x14ac:dyDescent="0.25"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c>)"
    R"(<c r="C1" s="1"><v>45000</v></c><c r="D1" s="2"><v>45000.5</v></c><c r="E1" t="b"><v>1</v></c>)"
    R"(<c r="F1"><v>0.30000000000000004</v></c></row>)"
    R"(<row r="3" spans="1:6" ht="20" customHeight="1" x14ac:dyDescent="0.25"><c r="A3"><f>1+1</f><v>2</v></c>)"
    R"(<c r="B3" t="str"><f>"x"</f><v>x_x000D_y</v></c><c r="C3" s="1"/><c r="D3" t="e"><v>#N/A</v></c>)"
    R"(<c r="E3" t="inlineStr"><is><r><t xml:space="preserve">a </t></r><r><rPr><b/></rPr><t>b</t></r></is></c>)"
    R"(<c r="F3"><v>-1234.5</v></c></row>)";

const std::string excel_sheet = sheet(
    R"(<dimension ref="A1:F3"/><sheetViews><sheetView tabSelected="1" workbookViewId="0"/></sheetViews>)"
    R"(<sheetFormatPr defaultRowHeight="15" x14ac:dyDescent="0.25"/><cols><col min="1" max="1" width="9"/></cols>)"
    "<sheetData>" +
    excel_rows +
    R"(</sheetData><pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" footer="0.3"/>)");

INSTANTIATE_TEST_SUITE_P(
    xlsx_scanner, XlsxScanner,
    testing::Values(
        // As spreadsheet programs write them.
        DocumentCase{"excel_like", excel_sheet, Expect::scanned},
        DocumentCase{"pretty_printed",
                     rows("\n  <row r=\"1\">\n    <c r=\"A1\">\n      <v>1</v>\n    </c>\n  </row>\n"),
                     Expect::scanned},
        DocumentCase{
            "references_in_text_and_attributes",
            rows(R"(<row r="&#49;"><c r="&#x41;1" t="str"><v>a&amp;b&lt;c&gt;&quot;&apos;&#x4E2D;&#22269;</v></c>)"
                 R"(<c r="B1" t="inlineStr"><is><t>&#x1F600;&#13;&#10;</t></is></c></row>)"),
            Expect::scanned},
        DocumentCase{"line_breaks_are_normalised",
                     rows("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a\r\nb\rc\nd</t></is></c>"
                          "<c r=\"B1\" s=\"\t1\r\n\"><v>45000</v></c></row>"),
                     Expect::scanned},
        DocumentCase{"spaces_and_quotes_in_tags",
                     rows("<row  r = '1' ><c\tr=\"A1\"\nt='s' ><v >1</v ></c ><c r=\"B1\" t=\"s\"/></row >"),
                     Expect::scanned},
        DocumentCase{"multibyte_text", rows(R"(<row><c t="inlineStr"><is><t>中文 😀 ü é</t></is></c></row>)"),
                     Expect::scanned},
        DocumentCase{"brackets_and_greater_than",
                     rows(R"(<row x="a>b"><c t="inlineStr"><is><t>a]]b ]> ]]</t></is></c></row>)"), Expect::scanned},
        DocumentCase{"rows_and_cells_without_reference",
                     rows(R"(<row><c><v>1</v></c><c><v>2</v></c></row><row><c r="C2"><v>3</v></c></row>)"),
                     Expect::scanned},
        DocumentCase{"empty_sheet_data", sheet("<sheetData/>"), Expect::scanned},
        DocumentCase{"no_sheet_data", sheet("<dimension ref=\"A1\"/>"), Expect::scanned},
        DocumentCase{"no_declaration",
                     std::string(excel_root) + "<sheetData><row><c><v>1</v></c></row></sheetData></worksheet>",
                     Expect::scanned},
        DocumentCase{"byte_order_mark_and_single_quotes",
                     "\xEF\xBB\xBF<?xml version='1.0' encoding='utf-8'?>\n" + std::string(excel_root) +
                         "<sheetData><row><c><v>1</v></c></row></sheetData></worksheet>",
                     Expect::scanned},
        DocumentCase{
            "declared_prefixes_before_the_cells",
            sheet(
                R"(<mc:AlternateContent><mc:Choice Requires="x14ac"><x14ac:a/></mc:Choice></mc:AlternateContent>)"
                R"(<sheetData><row r="1" x14ac:dyDescent="0.2"><c r="A1" x14ac:v="1"><v>7</v></c></row></sheetData>)"),
            Expect::scanned},
        DocumentCase{"what_follows_the_cells_is_not_read", rows(R"(<row><c><v>1</v></c></row>)") + "<!-- trailing -->",
                     Expect::scanned},
        DocumentCase{
            "strict_vocabulary",
            R"(<worksheet xmlns="http://purl.oclc.org/ooxml/spreadsheetml/main"><sheetData><row><c t="s"><v>1</v></c></row></sheetData></worksheet>)",
            Expect::scanned},

        // Well-formed, and left to the XML parser.
        DocumentCase{"comment_in_cells", rows(R"(<row><!-- note --><c><v>1</v></c></row>)"), Expect::left},
        DocumentCase{"processing_instruction", rows(R"(<row><?app hint?><c><v>1</v></c></row>)"), Expect::left},
        DocumentCase{"cdata_value", rows(R"(<row><c t="str"><v><![CDATA[<1>]]></v></c></row>)"), Expect::left},
        DocumentCase{"prefixed_spreadsheet_elements",
                     R"(<x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
                     R"(<x:sheetData><x:row><x:c><x:v>5</x:v></x:c></x:row></x:sheetData></x:worksheet>)",
                     Expect::left},
        DocumentCase{"namespace_declared_below_the_root", rows(R"(<row xmlns:e="urn:e" e:a="1"><c><v>1</v></c></row>)"),
                     Expect::left},
        DocumentCase{"default_namespace_redeclared",
                     rows(R"(<row><c xmlns="urn:other"><v>1</v></c><c><v>2</v></c></row>)"), Expect::left},
        DocumentCase{"other_encoding",
                     "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + std::string(excel_root) +
                         "<sheetData><row><c t=\"str\"><v>caf\xE9</v></c></row></sheetData></worksheet>",
                     Expect::left},
        DocumentCase{"markup_inside_a_value", rows(R"(<row><c><v>1<b/>2</v></c></row>)"), Expect::left},
        DocumentCase{"root_in_no_namespace", "<worksheet><sheetData><row><c><v>1</v></c></row></sheetData></worksheet>",
                     Expect::left},

        // Refused by both.
        DocumentCase{"mismatched_end_tag", rows(R"(<row><c><v>1</v></row></c>)"), Expect::refused},
        DocumentCase{"unquoted_attribute", rows(R"(<row r=1><c><v>1</v></c></row>)"), Expect::refused},
        DocumentCase{"attributes_run_together", rows(R"(<row><c r="A1"t="s"><v>1</v></c></row>)"), Expect::refused},
        DocumentCase{"duplicate_attribute", rows(R"(<row><c r="A1" r="B1"><v>1</v></c></row>)"), Expect::refused},
        DocumentCase{"unknown_entity", rows(R"(<row><c t="str"><v>&nbsp;</v></c></row>)"), Expect::refused},
        DocumentCase{"bare_ampersand", rows(R"(<row><c t="str"><v>a & b</v></c></row>)"), Expect::refused},
        DocumentCase{"reference_to_nul", rows(R"(<row><c t="str"><v>&#0;</v></c></row>)"), Expect::refused},
        DocumentCase{"reference_to_a_surrogate", rows(R"(<row><c t="str"><v>&#xD800;</v></c></row>)"), Expect::refused},
        DocumentCase{"reference_past_unicode", rows(R"(<row><c t="str"><v>&#x110000;</v></c></row>)"), Expect::refused},
        DocumentCase{"reference_in_attribute", rows(R"(<row><c r="&bogus;"><v>1</v></c></row>)"), Expect::refused},
        DocumentCase{"invalid_utf8", rows("<row><c t=\"str\"><v>\xC3\x28</v></c></row>"), Expect::refused},
        DocumentCase{"overlong_utf8", rows("<row><c t=\"str\"><v>\xC0\xAF</v></c></row>"), Expect::refused},
        DocumentCase{"encoded_surrogate", rows("<row><c t=\"str\"><v>\xED\xA0\x80</v></c></row>"), Expect::refused},
        DocumentCase{"noncharacter_fffe", rows("<row><c t=\"str\"><v>\xEF\xBF\xBE</v></c></row>"), Expect::refused},
        DocumentCase{"truncated_utf8", rows("<row><c t=\"str\"><v>\xE4\xB8</v></c></row>"), Expect::refused},
        DocumentCase{"control_character_in_text", rows("<row><c t=\"str\"><v>a\x01</v></c></row>"), Expect::refused},
        DocumentCase{"control_character_in_attribute", rows("<row r=\"1\x02\"><c><v>1</v></c></row>"), Expect::refused},
        DocumentCase{"less_than_in_attribute", rows(R"(<row x="a<b"><c><v>1</v></c></row>)"), Expect::refused},
        DocumentCase{"cdata_end_in_text", rows(R"(<row><c t="str"><v>a]]>b</v></c></row>)"), Expect::refused},
        DocumentCase{"undeclared_element_prefix", rows(R"(<row><foo:c><v>1</v></foo:c></row>)"), Expect::refused},
        DocumentCase{"undeclared_attribute_prefix", rows(R"(<row foo:a="1"><c><v>1</v></c></row>)"), Expect::refused},
        DocumentCase{"name_starting_with_a_digit", rows(R"(<row><1c/></row>)"), Expect::refused},
        DocumentCase{"truncated_in_the_cells",
                     std::string(declaration) + std::string(excel_root) + "<sheetData><row><c><v>1</v>",
                     Expect::refused},
        DocumentCase{"truncated_in_a_tag",
                     std::string(declaration) + std::string(excel_root) + "<sheetData><row><c r=\"A1", Expect::refused},
        DocumentCase{"text_before_the_root", "x" + rows("<row/>"), Expect::refused},
        DocumentCase{"empty_part", "", Expect::refused},
        DocumentCase{"doctype", "<!DOCTYPE worksheet [<!ENTITY e \"x\">]>" + rows("<row/>"), Expect::refused},
        DocumentCase{"bad_declaration", "<?xml version=\"1.0\" encoding=\"UTF-8\" bogus=\"1\"?>" + rows("<row/>"),
                     Expect::refused},
        DocumentCase{"deeply_nested_elements", sheet([] {
                         std::string nested;
                         for (int i = 0; i < 1200; ++i) {
                             nested += "<x>";
                         }
                         for (int i = 0; i < 1200; ++i) {
                             nested += "</x>";
                         }
                         return nested;
                     }() + "<sheetData><row><c><v>1</v></c></row></sheetData>"),
                     Expect::refused},  // past the XML parser's depth limit
        // Damaged cells.
        DocumentCase{"cell_reference_out_of_range", rows(R"(<row><c r="A0"><v>1</v></c></row>)"), Expect::refused},
        DocumentCase{"unknown_cell_type", rows(R"(<row><c t="x"><v>1</v></c></row>)"), Expect::refused},
        DocumentCase{"number_that_is_none", rows(R"(<row><c><v>1x</v></c></row>)"), Expect::refused},
        DocumentCase{"shared_string_missing", rows(R"(<row><c t="s"><v>9</v></c></row>)"), Expect::refused},
        DocumentCase{"row_number_out_of_range", rows(R"(<row r="1048577"><c><v>1</v></c></row>)"), Expect::refused}));

// Number texts that the reader copies as they are must be exactly what converting them gives.
TEST(xlsx_number_copy, CopiesOnlyTextsThatConvertToThemselves) {
    struct Case {
        std::string_view text;
        bool copied;
    };
    const std::vector<Case> cases = {
        {"0", true},
        {"7", true},
        {"-12", true},
        {"1234.56", true},
        {"-0.5", true},
        {"0.000001", true},
        {"123456789012345", true},
        {"100000000000000000000", true},
        {"1000000000000000000000", false},  // written as 1e+21
        {"12345678901234567", false},       // more than 15 digits: converted
        {"0.30000000000000004", false},
        {"0.0000001", false},  // written as 1e-7
        {"1E+20", false},
        {"-0", false},
        {"00", false},
        {"01", false},
        {"1.50", false},
        {"1.", false},
        {".5", false},
        {"+1", false},
        {" 1", false},
        {"1e5", false},
        {"", false},
        {"-", false},
        {"0.", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(workbook::is_shortest_number_text(c.text), c.copied) << c.text;
        if (c.copied) {
            double value = 0;
            std::from_chars(c.text.data(), c.text.data() + c.text.size(), value);
            std::string converted;
            workbook::append_number(converted, value);
            EXPECT_EQ(converted, c.text);
        }
    }
}

// The sheet's entry in a package, for tests that damage its bytes: where its
// local header, its compressed data and its central directory record start.
struct EntryBytes {
    std::size_t local;
    std::size_t data;
    std::size_t central;
};

EntryBytes locate(const std::string& zip, std::string_view name) {
    const auto u16 = [&zip](std::size_t at) {
        return static_cast<std::size_t>(static_cast<unsigned char>(zip[at])) |
               static_cast<std::size_t>(static_cast<unsigned char>(zip[at + 1])) << 8U;
    };
    const std::size_t local = zip.find(name) - 30;
    const std::size_t central = zip.find(name, local + 30 + name.size()) - 46;
    return {local, local + 30 + u16(local + 26) + u16(local + 28), central};
}

std::optional<ErrorKind> read_error(const std::string& zip) {
    workbook::MemoryBudget budget(64U << 20U);
    try {
        workbook::xlsx::read_first_sheet(std::as_bytes(std::span(zip)), budget);
    } catch (const workbook::Error& error) {
        return error.kind();
    }
    return std::nullopt;
}

TEST(xlsx_inflate, DamagedDataAndAWrongChecksumAreDamage) {
    std::string rows_xml;
    for (int i = 1; i <= 2000; ++i) {
        rows_xml += "<row r=\"" + std::to_string(i) + "\"><c r=\"A" + std::to_string(i) + "\"><v>" +
                    std::to_string(i * 7) + "</v></c></row>";
    }
    const std::string good = XlsxBuilder().sheet_data(rows_xml).bytes();
    constexpr std::string_view sheet_name = "xl/worksheets/sheet1.xml";
    const EntryBytes entry = locate(good, sheet_name);
    ASSERT_FALSE(read_error(good));

    std::string flipped = good;
    flipped[entry.data + 40] = static_cast<char>(flipped[entry.data + 40] ^ 0x55);
    EXPECT_EQ(read_error(flipped), ErrorKind::damaged);

    std::string wrong_crc = good;
    for (const std::size_t at : {entry.local + 14, entry.central + 16}) {
        wrong_crc[at] = static_cast<char>(wrong_crc[at] ^ 0x01);
    }
    EXPECT_EQ(read_error(wrong_crc), ErrorKind::damaged);
}

// ---- the shared string table ---------------------------------------------------------

// The strings, or the kind of failure.
struct StringsOutcome {
    std::optional<std::vector<std::string>> strings;
    std::optional<ErrorKind> error;
    bool operator==(const StringsOutcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const StringsOutcome& outcome) {
    if (outcome.error) {
        return out << "error " << workbook::kind_name(*outcome.error);
    }
    for (const auto& text : *outcome.strings) {
        out << " [" << text << "]";
    }
    return out;
}

StringsOutcome read_strings(const std::string& part, bool scanner_first,
                            const workbook::xlsx::SliceOptions& slicing = {}) {
    const std::string zip = XlsxBuilder::bare().part("xl/sharedStrings.xml", part).bytes();
    const auto archive = workbook::xlsx::ZipArchive::open_memory(std::as_bytes(std::span(zip)));
    workbook::MemoryBudget budget(64U << 20U);
    try {
        const auto strings = workbook::xlsx::SharedStrings::read(
            archive, *archive.find("xl/sharedStrings.xml"), "xl/sharedStrings.xml", budget, scanner_first, slicing);
        std::vector<std::string> texts;
        for (std::size_t i = 0; i < strings.size(); ++i) {
            texts.emplace_back(*strings.at(i));
        }
        return {texts, std::nullopt};
    } catch (const workbook::Error& error) {
        return {std::nullopt, error.kind()};
    }
}

// The scanner alone, `chunk` bytes at a time: the strings, or nothing when it left the part.
class CollectItems final : public workbook::xlsx::StringItems {
public:
    void begin_item() override { items.emplace_back(); }
    void append_text(std::string_view text) override { items.back() += text; }
    void end_item() override {}
    std::vector<std::string> items;
};

std::optional<std::vector<std::string>> scan_strings(const std::string& part, std::size_t chunk) {
    workbook::MemoryBudget budget(64U << 20U);
    CollectItems items;
    std::size_t offset = 0;
    const auto read = [&](std::span<char> buffer) {
        const std::size_t count = std::min({chunk, buffer.size(), part.size() - offset});
        std::memcpy(buffer.data(), part.data() + offset, count);
        offset += count;
        return count;
    };
    if (!workbook::xlsx::scan_shared_strings(read, items, budget)) {
        return std::nullopt;
    }
    return items.items;
}

std::string sst(std::string_view items) {
    return std::string(declaration) + "\r\n" +
           R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="9" uniqueCount="9">)" +
           std::string(items) + "</sst>";
}

class XlsxStringScanner : public testing::TestWithParam<DocumentCase> {};

TEST_P(XlsxStringScanner, AgreesWithTheXmlParser) {
    const DocumentCase& c = GetParam();
    const StringsOutcome reference = read_strings(c.xml, false);
    EXPECT_EQ(read_strings(c.xml, true), reference);
    for (const std::size_t size : {1, 40, 300}) {
        EXPECT_EQ(read_strings(c.xml, true, tiny_slices(size)), reference) << "slices of " << size;
    }
    if (c.expect == Expect::refused) {
        EXPECT_EQ(reference.error, ErrorKind::damaged) << reference;
    } else {
        EXPECT_FALSE(reference.error) << reference;
    }
    for (const std::size_t chunk : {1, 3, 64, 1 << 20}) {
        const auto scanned = scan_strings(c.xml, chunk);
        if (c.expect == Expect::scanned) {
            ASSERT_TRUE(scanned) << "chunk " << chunk;
            // The collector sees texts before their escapes are decoded; these cases have none.
            EXPECT_EQ(scanned, reference.strings) << "chunk " << chunk;
        } else {
            EXPECT_FALSE(scanned) << "chunk " << chunk;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    xlsx_string_scanner, XlsxStringScanner,
    testing::Values(
        DocumentCase{"plain_items", sst("<si><t>甲乙</t></si><si><t>b, \"c\"</t></si><si><t/></si><si/>"),
                     Expect::scanned},
        DocumentCase{"rich_and_phonetic_runs",
                     sst(R"(<si><r><rPr><b/></rPr><t xml:space="preserve">Hello </t></r><r><t>World</t></r></si>)"
                         R"(<si><t>東京</t><rPh sb="0" eb="2"><t>トウキョウ</t></rPh><phoneticPr fontId="1"/></si>)"),
                     Expect::scanned},
        DocumentCase{"references_and_line_breaks", sst("<si><t>a&amp;b&#x4E2D;\r\nc\rd</t></si>"), Expect::scanned},
        DocumentCase{"pretty_printed", sst("\n  <si>\n    <t>x</t>\n  </si>\n") + "\n", Expect::scanned},
        DocumentCase{"comment_after_the_root", sst("<si><t>x</t></si>") + "<!-- end -->", Expect::left},
        DocumentCase{"cdata_text", sst("<si><t><![CDATA[<x>]]></t></si>"), Expect::left},
        DocumentCase{
            "prefixed_root",
            R"(<x:sst xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><x:si><x:t>a</x:t></x:si></x:sst>)",
            Expect::left},
        DocumentCase{"junk_after_the_root", sst("<si><t>x</t></si>") + "<si/>", Expect::refused},
        DocumentCase{"text_after_the_root", sst("<si><t>x</t></si>") + "x", Expect::refused},
        DocumentCase{"unclosed_item", sst("<si><t>x</t>"), Expect::refused},
        DocumentCase{"bad_reference", sst("<si><t>&bogus;</t></si>"), Expect::refused},
        DocumentCase{"invalid_utf8", sst("<si><t>\xFF</t></si>"), Expect::refused}));

// ---- cells known to be plain -----------------------------------------------------------

// Numbers, dates and booleans are marked plain where they are read, shared strings
// once for all their cells, so that the CSV writer need not look at them again;
// a text that must be quoted is never marked. The marks survive cells out of order.
TEST(xlsx_plain_cells, NumbersDatesAndPlainStringsAreMarked) {
    const std::string rows_xml =
        R"(<row r="2"><c r="A2"><v>1.5</v></c><c r="B2" s="1"><v>45000</v></c><c r="C2" t="b"><v>1</v></c>)"
        R"(<c r="D2" t="s"><v>0</v></c><c r="E2" t="s"><v>1</v></c><c r="F2" t="str"><v>x</v></c>)"
        R"(<c r="G2"><v>0.30000000000000004</v></c></row>)"
        R"(<row r="1"><c r="A1" t="d"><v>2023-03-15</v></c><c r="B1" t="inlineStr"><is><t>a,b</t></is></c></row>)";
    for (const bool scanner_first : {true, false}) {
        Package package(rows(rows_xml));
        workbook::MemoryBudget budget(64U << 20U);
        workbook::TableBuilder builder(budget);
        workbook::xlsx::read_worksheet(package.archive(), package.sheet_entry(), "xl/worksheets/sheet1.xml",
                                       package.context(), builder, budget,
                                       scanner_first ? SheetParser::scanner_first : SheetParser::xml_parser);
        const workbook::Table table = std::move(builder).finish();
        std::vector<std::pair<std::string, bool>> marks;
        table.for_each_row([&marks](std::uint32_t, std::span<const workbook::CellRef> cells) {
            for (const workbook::CellRef& cell : cells) {
                marks.emplace_back(std::string(cell.text), cell.plain);
            }
        });
        const std::vector<std::pair<std::string, bool>> expected = {
            {"2023-03-15 00:00:00", true}, {"a,b", false}, {"1.5", true},
            {"2023-03-15", true},          {"TRUE", true}, {"甲", true},
            {"b, \"c\"", false},           {"x", false},   {"0.30000000000000004", true}};
        EXPECT_EQ(marks, expected) << (scanner_first ? "scanner" : "XML parser");
    }
}

TEST(xlsx_plain_cells, PlainTextIsWhatNeedsNoQuotes) {
    EXPECT_TRUE(workbook::is_plain_text("12.5 abc 中文"));
    EXPECT_TRUE(workbook::is_plain_text(""));
    for (const std::string_view text : {"a,b", "say \"hi\"", "line\nbreak", "cr\r"}) {
        EXPECT_FALSE(workbook::is_plain_text(text)) << text;
    }
}

// ---- slices -------------------------------------------------------------------

// Rows first .. last as spreadsheet programs write them, with every kind of cell.
std::string numbered_rows(int first, int last) {
    std::string xml;
    for (int row = first; row <= last; ++row) {
        const std::string r = std::to_string(row);
        xml += "<row r=\"" + r + "\" spans=\"1:6\"><c r=\"A" + r + "\"><v>" + r + "</v></c>";
        xml += "<c r=\"B" + r + "\" t=\"s\"><v>" + std::to_string(row % 2) + "</v></c>";
        xml += "<c r=\"C" + r + "\" s=\"1\"><v>" + std::to_string(45000 + row) + "</v></c>";
        xml += "<c r=\"D" + r + "\" t=\"inlineStr\"><is><t>第" + r + "行 &amp; \"q\"</t></is></c>";
        if (row % 3 == 0) {
            xml += "<c r=\"F" + r + "\" t=\"b\"><v>1</v></c>";
        }
        xml += "</row>";
    }
    return xml;
}

TEST(xlsx_slices, LargeSheetIsReadInSlicesOnSeveralThreads) {
    Package package(rows(numbered_rows(1, 400)));
    const Outcome reference = package.read(SheetParser::xml_parser);
    ASSERT_FALSE(reference.error);
    ASSERT_EQ(reference.grid->size(), 400U);
    for (const std::size_t size : {1, 500, 20000}) {
        std::optional<SheetParser> used;
        EXPECT_EQ(package.read(SheetParser::scanner_first, &used, tiny_slices(size)), reference) << size;
        EXPECT_EQ(used, SheetParser::scanner_slices) << size;
    }
    // One thread, or a part below the size for slices: read in one piece.
    for (const auto& slicing : {workbook::xlsx::SliceOptions{.threads = 1, .slice_size = 500, .min_part_size = 0},
                                workbook::xlsx::SliceOptions{.threads = 3, .slice_size = 500}}) {
        std::optional<SheetParser> used;
        EXPECT_EQ(package.read(SheetParser::scanner_first, &used, slicing), reference);
        EXPECT_EQ(used, SheetParser::scanner_first);
    }
}

struct SliceFallbackCase {
    std::string name;
    std::string xml;
    SheetParser reader;  // what reads the part once the slices do not fit together
};

std::ostream& operator<<(std::ostream& out, const SliceFallbackCase& c) {
    return out << c.name;
}

class XlsxSliceFallback : public testing::TestWithParam<SliceFallbackCase> {};

// Parts whose slices cannot be read apart are read in one piece, with the same result.
TEST_P(XlsxSliceFallback, ReadsThePartInOnePieceWithTheSameResult) {
    const SliceFallbackCase& c = GetParam();
    Package package(c.xml);
    const Outcome reference = package.read(SheetParser::xml_parser);
    ASSERT_FALSE(reference.error) << reference;
    std::optional<SheetParser> used;
    EXPECT_EQ(package.read(SheetParser::scanner_first, &used, tiny_slices(200)), reference);
    EXPECT_EQ(used, c.reader);
}

INSTANTIATE_TEST_SUITE_P(
    xlsx_slices, XlsxSliceFallback,
    testing::Values(SliceFallbackCase{"row_repeated_after_a_cut",
                                      rows(numbered_rows(1, 40) + R"(<row r="3"><c r="A3"><v>-1</v></c></row>)"),
                                      SheetParser::scanner_first},
                    SliceFallbackCase{
                        "empty_cell_clears_one_before_a_cut",
                        rows(numbered_rows(1, 40) + R"(<row r="2"><c r="D2" t="inlineStr"><is><t></t></is></c></row>)"),
                        SheetParser::scanner_first},
                    SliceFallbackCase{"rows_without_numbers", rows([] {
                                          std::string xml;
                                          for (int row = 0; row < 40; ++row) {
                                              xml += "<row><c><v>" + std::to_string(row) +
                                                     "</v></c><c t=\"s\"><v>1</v></c></row>";
                                          }
                                          return xml;
                                      }()),
                                      SheetParser::scanner_first},
                    SliceFallbackCase{"row_tag_in_a_comment",
                                      rows(numbered_rows(1, 20) + "<!-- <row r=\"99\"> -->" + numbered_rows(21, 40)),
                                      SheetParser::xml_parser},
                    SliceFallbackCase{"row_tags_after_the_cells",
                                      sheet("<sheetData>" + numbered_rows(1, 20) + "</sheetData><extLst>" +
                                            std::string(1000, ' ') + "<row r=\"1\"/>" + std::string(1000, ' ') +
                                            "<row r=\"2\"/>" + std::string(1000, ' ') + "</extLst>"),
                                      SheetParser::scanner_first}));

TEST(xlsx_slices, PassingTheBudgetIsTooLargeInSlicesToo) {
    Package package(rows(numbered_rows(1, 2000)));
    constexpr std::size_t budget = 64U << 10U;
    EXPECT_EQ(package.read(SheetParser::xml_parser, nullptr, {}, budget).error, ErrorKind::too_large);
    EXPECT_EQ(package.read(SheetParser::scanner_first, nullptr, tiny_slices(500), budget).error, ErrorKind::too_large);
}

// Many items, in slices of a few each, give the strings that reading in one piece gives.
TEST(xlsx_slices, LargeSharedStringTableIsReadInSlices) {
    std::string items;
    for (int i = 0; i < 500; ++i) {
        items += i % 7 == 0 ? "<si><r><t>富" + std::to_string(i) + "</t></r><r><t>&amp;x</t></r></si>"
                            : "<si><t>s" + std::to_string(i) + ", \"q\"</t></si>";
    }
    const std::string part = sst(items);
    const StringsOutcome reference = read_strings(part, false);
    ASSERT_FALSE(reference.error);
    ASSERT_EQ(reference.strings->size(), 500U);

    const std::string zip = XlsxBuilder::bare().part("xl/sharedStrings.xml", part).bytes();
    const auto archive = workbook::xlsx::ZipArchive::open_memory(std::as_bytes(std::span(zip)));
    for (const std::size_t size : {1, 300, 5000}) {
        workbook::MemoryBudget budget(64U << 20U);
        const auto strings = workbook::xlsx::SharedStrings::read_in_slices(
            archive, *archive.find("xl/sharedStrings.xml"), budget, tiny_slices(size));
        ASSERT_TRUE(strings) << size;
        std::vector<std::string> texts;
        for (std::size_t i = 0; i < strings->size(); ++i) {
            texts.emplace_back(*strings->at(i));
            EXPECT_EQ(strings->plain(i), workbook::is_plain_text(texts.back())) << i;
        }
        EXPECT_EQ(texts, reference.strings) << size;
        EXPECT_GT(budget.used(), 500U * 4) << "what the strings hold stays charged";
    }
}

TEST(xlsx_slices, SharedStringTableThatCannotBeCutIsReadInOnePiece) {
    std::string items;
    for (int i = 0; i < 60; ++i) {
        items += "<si><t>" + std::to_string(i) + "</t></si>" + (i == 30 ? "<!-- <si> -->" : "");
    }
    const std::string part = sst(items);
    const std::string zip = XlsxBuilder::bare().part("xl/sharedStrings.xml", part).bytes();
    const auto archive = workbook::xlsx::ZipArchive::open_memory(std::as_bytes(std::span(zip)));
    workbook::MemoryBudget budget(64U << 20U);
    EXPECT_FALSE(workbook::xlsx::SharedStrings::read_in_slices(archive, *archive.find("xl/sharedStrings.xml"), budget,
                                                               tiny_slices(100)));
    EXPECT_EQ(budget.used(), 0U) << "nothing kept, nothing charged";
    EXPECT_EQ(read_strings(part, true, tiny_slices(100)), read_strings(part, false));
}

}  // namespace

// The fast scanner of shared string tables against the XML parser: the same
// strings or the same kind of failure, in one piece, in slices and in reads of
// any size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "workbook/memory_budget.hpp"
#include "workbook/xlsx/sheet/string_scanner.hpp"
#include "xlsx/scanner_cases.hpp"

namespace {

using namespace xlsx_test;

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
    const workbook::xlsx::ReadPart read = chunked_reader(part, chunk);
    if (!workbook::xlsx::scan_shared_strings(read, items, budget)) {
        return std::nullopt;
    }
    return items.items;
}

class XlsxStringScanner : public testing::TestWithParam<DocumentCase> {};

TEST_P(XlsxStringScanner, AgreesWithTheXmlParser) {
    const DocumentCase& c = GetParam();
    const StringsOutcome reference = read_strings(c.xml, false);
    if (c.expect == Expect::refused) {
        EXPECT_EQ(reference.error, ErrorKind::damaged) << reference;
    } else {
        EXPECT_FALSE(reference.error) << reference;
    }
    for (const Simd level : simd_levels()) {
        const UseSimd use(level);
        SCOPED_TRACE(simd_name(level));
        EXPECT_EQ(read_strings(c.xml, true), reference);
        for (const std::size_t size : {1, 40, 300}) {
            EXPECT_EQ(read_strings(c.xml, true, tiny_slices(size)), reference) << "slices of " << size;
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
}

// A byte that stops the search for the end of a run of plain bytes, at each
// place in and around a 16- and a 32-byte step of an item's text, read the quick
// way (<si><t>) and the general way (a rich-text run): at every level of the
// search, the scanner alone reads the part at every level or at none, and what
// it reads is what the XML parser reads.
TEST(xlsx_string_scanner_simd, AgreesWithTheXmlParserWhereverARunStops) {
    for (const std::string& stop : stopping_bytes()) {
        for (const std::size_t before : stop_places) {
            for (const bool wide : {false, true}) {
                const std::string text = text_with_stop(before, stop, wide);
                for (const std::string& xml :
                     {sst("<si><t>" + text + "</t></si><si><t>x</t></si>"), sst("<si><r><t>" + text + "</t></r></si>"),
                      sst("<si><t xml:space=\"preserve\">" + text + "</t></si>")}) {
                    const StringsOutcome reference = read_strings(xml, false);
                    std::optional<bool> scanned_first;
                    for (const Simd level : simd_levels()) {
                        const UseSimd use(level);
                        const auto scanned = scan_strings(xml, 1 << 20);
                        if (scanned) {
                            ASSERT_EQ(scanned, reference.strings) << simd_name(level) << ": " << xml;
                        }
                        if (!scanned_first) {
                            scanned_first = scanned.has_value();
                        }
                        ASSERT_EQ(scanned.has_value(), *scanned_first) << simd_name(level) << ": " << xml;
                    }
                }
            }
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

}  // namespace

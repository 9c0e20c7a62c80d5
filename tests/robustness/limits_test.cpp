// Limits that keep any input from exhausting the machine: zip bombs and parts
// that inflate past their declared size, XML that would grow expat without end,
// entity tricks, counts that the file states, the memory budget of every reader,
// and inputs that would make a reader go round without consuming input.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "conversion/temp_folder.hpp"
#include "support/xlsx_builder.hpp"
#include "workbook/error.hpp"
#include "workbook/read.hpp"
#include "xls/biff_writer.hpp"

namespace {

using test_support::XlsxBuilder;
using testing::HasSubstr;
using workbook::ErrorKind;
using xls_test::operator+;
using xls_test::operator+=;

// Held as a std::string so worksheet() and the tests can join it with +.
const std::string main_ns(test_support::xlsx_main_ns);

// Reads the bytes as a workbook file through the program's entry.
workbook::Table read_bytes_as_file(const std::string& bytes, std::size_t budget = 0) {
    const test_support::TempFolder folder;
    const auto path = folder.path() / "book";
    test_support::write_bytes(path, bytes);
    return workbook::read_sheet(path, workbook::ReadOptions{.memory_budget = budget, .sheet = {}});
}

// Copies the byte vector into a std::string, taking the length from the vector, so NUL bytes are
// kept.
std::string text(const xls_test::Bytes& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// What a refused read reports: its ErrorKind, its cause text, and its trace frames joined into one
// string.
struct Refusal {
    ErrorKind kind;
    std::string cause;
    std::string trace;
};

// Only workbook::Error is caught, so any other exception ends the test as an error. Frames are
// joined as "part xl/worksheets/sheet1.xml | " so HasSubstr can find one frame. A read that
// succeeds counts as a failure and returns an empty Refusal.
Refusal refusal_of(const std::string& bytes, std::size_t budget = 0) {
    try {
        read_bytes_as_file(bytes, budget);
    } catch (const workbook::Error& error) {
        std::string trace;
        for (const auto& where : error.trace()) {
            trace += where + " | ";
        }
        return {error.kind(), error.cause(), trace};
    }
    ADD_FAILURE() << "the input was read";
    return {};
}

std::string worksheet(std::string_view inside) {
    return "<worksheet xmlns=\"" + main_ns + "\">" + std::string(inside) + "</worksheet>";
}

// A text of `size` letters that repeats every 997 letters: it deflates well, but
// not as well as a zip bomb.
std::string patterned(std::size_t size) {
    // Seed 7 fixes the period, so every call with the same size gives the same text.
    std::mt19937 random(7);
    std::string period;
    for (int i = 0; i < 997; ++i) {
        period.push_back(static_cast<char>('a' + random() % 26));
    }
    std::string out;
    out.reserve(size);
    // Appends whole periods, then a cut one: a size of 2000 takes 997, 997 and 6 letters.
    while (out.size() < size) {
        out.append(period, 0, std::min(period.size(), size - out.size()));
    }
    return out;
}

// Sets the uncompressed size that a zip's local and central headers state for one entry.
void set_declared_size(std::string& zip, std::string_view name, std::uint32_t size) {
    const auto put32 = [&zip](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            zip[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFFU);
        }
    };
    int patched = 0;
    for (std::size_t at = 0; at + 46 < zip.size(); ++at) {
        if (zip.compare(at, 4, "PK\x03\x04") == 0 && zip.compare(at + 30, name.size(), name) == 0) {
            put32(at + 22, size);
            ++patched;
        } else if (zip.compare(at, 4, "PK\x01\x02") == 0 && zip.compare(at + 46, name.size(), name) == 0) {
            put32(at + 24, size);
            ++patched;
        }
    }
    ASSERT_EQ(patched, 2) << "entry " << name << " not found";
}

// ---- zip --------------------------------------------------------------------------

TEST(limits_Zip, PartInflatingBeyondAThousandTimesItsPackedSizeIsABomb) {
    // 64 MiB of blanks between two cells deflate more than a thousandfold.
    const std::string rows = R"(<row r="1"><c r="A1"><v>1</v></c></row>)" + std::string(std::size_t{64} << 20U, ' ') +
                             R"(<row r="2"><c r="A2"><v>2</v></c></row>)";
    const std::string package = XlsxBuilder().sheet_data(rows).bytes();
    // Makes sure the part was stored compressed, so the refusal is about the inflation ratio and
    // not about a large package.
    ASSERT_LT(package.size(), std::size_t{1} << 20U);

    const Refusal refusal = refusal_of(package);
    EXPECT_EQ(refusal.kind, ErrorKind::damaged);
    EXPECT_THAT(refusal.cause, HasSubstr("1000 倍"));
    EXPECT_THAT(refusal.trace, HasSubstr("part xl/worksheets/sheet1.xml"));
}

TEST(limits_Zip, RealisticRatioIsRead) {
    // Long runs of identical rows compress well, yet stay far from a thousandfold.
    std::string rows;
    // 20000 rows of repeated text, each with its own row number; every row must be read, so the
    // bomb limit does not refuse ordinary compression.
    for (int row = 1; row <= 20000; ++row) {
        rows += "<row r=\"" + std::to_string(row) + R"("><c r="A)" + std::to_string(row) +
                R"(" t="inlineStr"><is><t>)" + "same text in every row</t></is></c></row>";
    }
    EXPECT_EQ(read_bytes_as_file(XlsxBuilder().sheet_data(rows).bytes()).row_count(), 20000U);
}

TEST(limits_Zip, PartInflatingBeyondItsDeclaredSizeIsDamaged) {
    // Patterned text keeps the ratio below the bomb limit, so the declared-size check is the one
    // that refuses it: 2 MiB inflated against 4096 bytes stated in both headers.
    const std::string rows =
        R"(<row r="1"><c r="A1" t="inlineStr"><is><t>)" + patterned(std::size_t{2} << 20U) + "</t></is></c></row>";
    std::string package = XlsxBuilder().sheet_data(rows).bytes();
    set_declared_size(package, "xl/worksheets/sheet1.xml", 4096);

    const Refusal refusal = refusal_of(package);
    EXPECT_EQ(refusal.kind, ErrorKind::damaged);
    EXPECT_THAT(refusal.cause, HasSubstr("声明的大小"));
    EXPECT_THAT(refusal.trace, HasSubstr("part xl/worksheets/sheet1.xml"));
}

// ---- XML --------------------------------------------------------------------------

struct XmlCase {
    std::string name;
    std::function<std::string()> worksheet_part;
    std::string cause;  // a piece of the error's cause
};

std::ostream& operator<<(std::ostream& out, const XmlCase& c) {
    return out << c.name;
}

class XmlRefusals : public testing::TestWithParam<XmlCase> {};

TEST_P(XmlRefusals, AreDamagedWorkbooks) {
    const XmlCase& c = GetParam();
    // Each case replaces only the worksheet part of the default package; every one must be refused
    // as damaged, with that part named in the trace.
    const Refusal refusal = refusal_of(XlsxBuilder().part("xl/worksheets/sheet1.xml", c.worksheet_part()).bytes());
    EXPECT_EQ(refusal.kind, ErrorKind::damaged);
    EXPECT_THAT(refusal.cause, HasSubstr(c.cause));
    EXPECT_THAT(refusal.trace, HasSubstr("part xl/worksheets/sheet1.xml"));
}

INSTANTIATE_TEST_SUITE_P(
    limits, XmlRefusals,
    testing::Values(
        // Package parts carry no DTD at all, so even one without entities is refused.
        XmlCase{"doctype_without_entities", [] { return "<!DOCTYPE worksheet>" + worksheet("<sheetData/>"); },
                "DOCTYPE"},
        XmlCase{"billion_laughs",
                [] {
                    // l0 is "lol" and each of l1 to l9 holds ten references to the one before, so
                    // &l9; would expand to 10^9 copies, three thousand million letters; the
                    // expected cause is the DOCTYPE itself.
                    std::string doctype = R"(<!DOCTYPE worksheet [<!ENTITY l0 "lol">)";
                    for (int i = 1; i < 10; ++i) {
                        const std::string previous = "&l" + std::to_string(i - 1) + ";";
                        std::string value;
                        for (int j = 0; j < 10; ++j) {
                            value += previous;
                        }
                        doctype += "<!ENTITY l" + std::to_string(i) + " \"" + value + "\">";
                    }
                    return doctype + "]>" +
                           worksheet(R"(<sheetData><row><c t="inlineStr"><is><t>&l9;</t></is></c></row></sheetData>)");
                },
                "DOCTYPE"},
        XmlCase{"external_parameter_entity",
                [] {
                    return R"(<!DOCTYPE worksheet [<!ENTITY % p SYSTEM "file:///etc/passwd"> %p;]>)" +
                           worksheet("<sheetData/>");
                },
                "DOCTYPE"},
        XmlCase{"external_general_entity",
                [] {
                    return R"(<!DOCTYPE worksheet SYSTEM "file:///etc/passwd">)" +
                           worksheet(R"(<sheetData><row><c t="inlineStr"><is><t>&x;</t></is></c></row></sheetData>)");
                },
                "DOCTYPE"},
        XmlCase{"elements_nested_without_end",
                [] {
                    std::string deep;
                    // 100000 unclosed start tags; the expected cause is the nesting limit, not the
                    // missing end tags at the end of input.
                    for (int i = 0; i < 100000; ++i) {
                        deep += "<x>";
                    }
                    return worksheet("<sheetData>" + deep);
                },
                "嵌套过深"},
        XmlCase{"endless_start_tag",
                [] { return worksheet(R"(<sheetData><row r="1" x=")" + patterned(std::size_t{40} << 20U) + "\"/>"); },
                "超长的标记"},
        XmlCase{"endless_comment",
                [] { return worksheet("<sheetData><!--" + patterned(std::size_t{40} << 20U) + "-->"); }, "超长的标记"}),
    [](const testing::TestParamInfo<XmlCase>& info) { return info.param.name; });

TEST(limits_Xml, DeepButReasonableNestingIsRead) {
    std::string open;
    std::string close;
    // 200 nested extLst elements after sheetData must still read, so the nesting limit lies above
    // this depth and below the 100000 of the refused case.
    for (int i = 0; i < 200; ++i) {
        open += "<extLst>";
        close += "</extLst>";
    }
    const std::string part =
        worksheet(R"(<sheetData><row r="1"><c r="A1"><v>7</v></c></row></sheetData>)" + open + close);
    const workbook::Table table = read_bytes_as_file(XlsxBuilder().part("xl/worksheets/sheet1.xml", part).bytes());
    EXPECT_EQ(table.row_count(), 1U);
}

// ---- what the file states, and the memory budget -------------------------------------

TEST(limits_Budget, AppliesToEveryReader) {
    // A 1 MiB budget set against 8 inline strings of 200000 letters (1.6 million), 6 shared
    // strings of 200000 (1.2 million), and 200 xls labels of 8000 characters (1.6 million); each
    // total is above 1048576.
    constexpr std::size_t budget = std::size_t{1} << 20U;
    const std::string long_text = patterned(200000);
    std::string xlsx_cells;
    for (int row = 1; row <= 8; ++row) {
        xlsx_cells +=
            "<row r=\"" + std::to_string(row) + R"("><c t="inlineStr"><is><t>)" + long_text + "</t></is></c></row>";
    }
    xls_test::Bytes xls_cells;
    const std::u16string chunk(8000, u'x');
    for (unsigned row = 0; row < 200; ++row) {
        xls_cells += xls_test::label8(row, 0, chunk);
    }
    std::vector<std::u16string> strings(200, chunk);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"xlsx cells", XlsxBuilder().sheet_data(xlsx_cells).bytes()},
        {"xlsx shared strings",
         XlsxBuilder()
             .shared_strings("<si><t>" + long_text + "</t></si><si><t>" + long_text + "</t></si><si><t>" + long_text +
                             "</t></si><si><t>" + long_text + "</t></si><si><t>" + long_text + "</t></si><si><t>" +
                             long_text + "</t></si>")
             .sheet_data(R"(<row><c t="s"><v>0</v></c></row>)")
             .bytes()},
        {"xls cells", text(xls_test::xls_file(8, xls_test::xf(0), {{u"Sheet1", 0, 0x0010, xls_cells}}))},
    };
    for (const auto& [name, bytes] : cases) {
        // Labels any failure with the case name; the second read with 64 MiB shows the refusal
        // came from the budget and not from damage.
        SCOPED_TRACE(name);
        EXPECT_EQ(refusal_of(bytes, budget).kind, ErrorKind::too_large);
        // With room enough the same workbook reads.
        EXPECT_NO_THROW(read_bytes_as_file(bytes, std::size_t{64} << 20U));
    }
}

TEST(limits_Counts, StatedCountsAreNotAllocated) {
    // An SST that claims four thousand million strings and holds one: the one is
    // read, within a small budget.
    const xls_test::Bytes sst =
        xls_test::record(0x00FC, xls_test::Payload().u32(0xFFFFFFFFU).u32(0xFFFFFFFFU).string8(u"only one"));
    const std::string xls =
        text(xls_test::xls_file(8, sst + xls_test::xf(0), {{u"Sheet1", 0, 0x0010, xls_test::labelsst(0, 0, 0, 0)}}));
    EXPECT_EQ(read_bytes_as_file(xls, std::size_t{1} << 20U).cells_of_row(0).at(0).text, "only one");

    // A compound file header that claims the largest FAT and DIFAT.
    xls_test::CompoundFile compound = xls_test::build_compound_file({{u"Workbook", xls_test::Bytes(5000)}});
    compound.set_u32(44, 0xFFFFFFFFU);
    compound.set_u32(72, 0xFFFFFFFFU);
    // The largest stated counts must be refused as damaged, not met with an allocation that would
    // only fail the budget as too_large.
    EXPECT_EQ(refusal_of(text(compound.bytes), std::size_t{1} << 20U).kind, ErrorKind::damaged);
}

// ---- input that would be gone over again and again -----------------------------------------

TEST(limits_Time, ManySheetEntriesPointingAtOneDialogSheetAreCheckedOnce) {
    // Every BOUNDSHEET but the last names the same dialog sheet, whose WSBOOL
    // comes after many records; checking each entry anew would go over that
    // sheet thirty thousand times.
    constexpr unsigned entries = 30000;
    // The dialog substream is BOF, 30000 DEFCOLWIDTH records, then WSBOOL and EOF, so reaching its
    // WSBOOL means walking past every filler record.
    xls_test::Bytes dialog = xls_test::bof(8, 0x0010);
    const xls_test::Bytes filler = xls_test::record(0x0055, xls_test::Payload().u16(8));  // DEFCOLWIDTH
    for (unsigned i = 0; i < 30000; ++i) {
        dialog.insert(dialog.end(), filler.begin(), filler.end());
    }
    dialog += xls_test::wsbool(true) + xls_test::eof();
    // The only worksheet, with one NUMBER cell holding 42.
    const xls_test::Bytes sheet = xls_test::bof(8, 0x0010) + xls_test::number(0, 0, 0, 42) + xls_test::eof();

    // Globals: 30000 BOUNDSHEET entries named D at dialog_at, then one named S at sheet_at.
    const auto globals = [&](std::uint32_t dialog_at, std::uint32_t sheet_at) {
        xls_test::Bytes out = xls_test::bof(8, 0x0005) + xls_test::xf(0);
        const xls_test::Bytes entry =
            xls_test::record(0x0085, xls_test::Payload().u32(dialog_at).u8(0).u8(0).string8(u"D", 1));
        for (unsigned i = 0; i < entries; ++i) {
            out.insert(out.end(), entry.begin(), entry.end());
        }
        return out + xls_test::record(0x0085, xls_test::Payload().u32(sheet_at).u8(0).u8(0).string8(u"S", 1)) +
               xls_test::eof();
    };
    // Offsets are fixed four-byte fields, so a first build with zeros gives the globals' length N;
    // the dialog then starts at N and the sheet at N plus the dialog's length.
    const auto size = static_cast<std::uint32_t>(globals(0, 0).size());
    const xls_test::Bytes stream = globals(size, size + static_cast<std::uint32_t>(dialog.size())) + dialog + sheet;
    const std::string file = text(xls_test::build_compound_file({{u"Workbook", stream}}).bytes);

    // Only the worksheet's row may come through; every entry for the dialog sheet is skipped.
    const workbook::Table table = read_bytes_as_file(file);
    ASSERT_EQ(table.row_count(), 1U);
    EXPECT_EQ(table.cells_of_row(0).at(0).text, "42");
}

TEST(limits_Time, ManyChartSheetsBeforeTheWorksheetAreLookedUpQuickly) {
    // Each sheet of the workbook is looked up among the relationships by its id.
    constexpr int charts = 40000;
    std::string sheets;
    std::string relationships;
    const std::string type = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    for (int i = 0; i < charts; ++i) {
        const std::string id = "rIdChart" + std::to_string(i);
        sheets += "<sheet name=\"c" + std::to_string(i) + "\" sheetId=\"" + std::to_string(i + 1) + "\" r:id=\"" + id +
                  "\"/>";
        relationships += "<Relationship Id=\"" + id + "\" Type=\"" + type + "chartsheet\" Target=\"charts/c.xml\"/>";
    }
    // sheetId 99999 keeps clear of the charts' ids 1 to 40000.
    sheets += R"(<sheet name="data" sheetId="99999" r:id="rIdSheet"/>)";
    relationships += R"(<Relationship Id="rIdSheet" Type=")" + type + R"(worksheet" Target="worksheets/sheet1.xml"/>)";
    const std::string package =
        XlsxBuilder()
            .sheet_data(R"(<row r="1"><c r="A1"><v>42</v></c></row>)")
            .part("xl/workbook.xml", "<workbook xmlns=\"" + main_ns + "\" xmlns:r=\"" +
                                         std::string(test_support::xlsx_relationships_ns) + "\"><sheets>" + sheets +
                                         "</sheets></workbook>")
            .part("xl/_rels/workbook.xml.rels",
                  R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)" +
                      relationships + "</Relationships>")
            .bytes();

    // Only the worksheet's cell may be read; every chart sheet is passed over.
    const workbook::Table table = read_bytes_as_file(package);
    ASSERT_EQ(table.row_count(), 1U);
    EXPECT_EQ(table.cells_of_row(0).at(0).text, "42");
}

}  // namespace

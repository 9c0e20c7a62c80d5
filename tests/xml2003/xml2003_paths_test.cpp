// The readings of an XML spreadsheet: the fast ones (the scanner, then expat
// without namespaces), which resolve prefixes themselves, and expat with its
// namespaces, the reference. Every document must give the same table (or the
// same error) each way; ordinary documents must be kept by the scanner, and
// what a reading leaves must name the reason.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/text_encodings.hpp"
#include "workbook/error.hpp"
#include "workbook/memory_budget.hpp"
#include "workbook/read_paths.hpp"
#include "workbook/xml2003/xml2003_reader.hpp"
#include "xml2003/spreadsheet_writer.hpp"
#include "xml2003/table_text.hpp"

namespace {

using namespace xml2003_test;
using testing::HasSubstr;
using workbook::ErrorKind;
using workbook::PathChoice;

constexpr std::string_view spreadsheet_uri = "urn:schemas-microsoft-com:office:spreadsheet";

// The table read sets either csv or kind and cause, never both. The names read sets either names
// or names_kind. Only the table read records paths.
struct Outcome {
    std::string csv;
    std::optional<ErrorKind> kind;
    std::string cause;
    std::vector<std::string> names;  // the worksheets' names, read along the same reading
    std::optional<ErrorKind> names_kind;
    workbook::ReadPaths paths;
};

// Runs one document through the chosen reading twice: once as a table, with request.paths aimed at
// outcome.paths so the reader records which reading handled the part and why it handed over, and
// once for the sheet names. Errors are caught into the Outcome rather than failing here, so two
// readings can be compared field by field. Both reads share one budget.
Outcome read_along(const std::string& xml, PathChoice choice) {
    Outcome outcome;
    // The Source views the bytes of xml without owning them, so xml must stay alive through both
    // reads.
    const workbook::Source source = workbook::Source::memory(bytes_of(xml));
    workbook::MemoryBudget budget;
    workbook::SheetRequest request(budget);
    request.path = choice;
    request.paths = &outcome.paths;
    try {
        outcome.csv = csv_of(workbook::read_with(workbook::xml2003::reader, source, request));
    } catch (const workbook::Error& error) {
        outcome.kind = error.kind();
        outcome.cause = error.cause();
    }
    try {
        // The names come from the same PathChoice, so a reading that differs only in how it lists
        // the sheets still shows up as a difference.
        outcome.names = workbook::xml2003::sheet_names_along(source, budget, choice);
    } catch (const workbook::Error& error) {
        outcome.names_kind = error.kind();
    }
    return outcome;
}

// A workbook whose root declares `declarations` and holds `body` in its one worksheet's Table.
std::string workbook_with(std::string_view declarations, std::string_view body, std::string_view sheet = "A") {
    // Unlike document(), this writes no Styles and no mso-application instruction. The
    // declarations go into the Workbook start tag exactly as given, which lets a case bind
    // prefixes however it wants.
    return "<?xml version=\"1.0\"?>\n<Workbook " + std::string(declarations) + "><Worksheet ss:Name=\"" +
           std::string(sheet) + "\"><Table>" + std::string(body) + "</Table></Worksheet></Workbook>\n";
}

// Binds both the default namespace and ss to the spreadsheet URI, and html to the HTML namespace.
// Cases add further declarations to this by appending to the string.
const std::string excel_declarations = "xmlns=\"" + std::string(spreadsheet_uri) + "\" xmlns:ss=\"" +
                                       std::string(spreadsheet_uri) +
                                       "\" xmlns:html=\"http://www.w3.org/TR/REC-html40\"";

// One document and what the readings must make of it. left and scanner_left are substrings of the
// hand-over text, not whole messages.
struct PathCase {
    PathCase(std::string name_, std::string xml_, std::string csv_, std::string left_, std::string scanner_left_ = {})
        : name(std::move(name_)),
          xml(std::move(xml_)),
          csv(std::move(csv_)),
          left(std::move(left_)),
          scanner_left(std::move(scanner_left_)) {}

    std::string name;
    std::string xml;
    std::string csv;   // what both readings must give; empty when the document is refused or only compared
    std::string left;  // empty: a fast reading keeps the document; else what its hand-over names
    // Empty: the scanner keeps it (when a fast reading does); else what the scanner's hand-over names.
    std::string scanner_left;
};

// Printing only the name keeps failure output short, which matters for cases such as
// very_long_text whose xml runs to hundreds of kilobytes.
std::ostream& operator<<(std::ostream& out, const PathCase& c) {
    return out << c.name;
}

class BothReadings : public testing::TestWithParam<PathCase> {};

// The reference reading is forced with {reference, false}, and the usual one is the default
// choice. The two must agree on every field of the Outcome. The case then decides which reading
// the usual path must end at: the scanner, the prefixed reading with the scanner's reason, or
// expat with the fast reading's reason. The strict choice {usual, true} must either match the
// reference or refuse with unsupported.
TEST_P(BothReadings, AgreeAndTheFastOneKeepsOrNamesWhyNot) {
    const PathCase& c = GetParam();
    const Outcome reference = read_along(c.xml, {PathChoice::Reading::reference, false});
    const Outcome usual = read_along(c.xml, {});
    EXPECT_EQ(usual.csv, reference.csv);
    EXPECT_EQ(usual.kind, reference.kind);
    EXPECT_EQ(usual.cause, reference.cause);
    EXPECT_EQ(usual.names, reference.names);
    EXPECT_EQ(usual.names_kind, reference.names_kind);
    // An empty csv means the case only compares the two readings; it applies both to refused
    // documents and to very_long_text.
    if (!c.csv.empty()) {
        EXPECT_EQ(reference.csv, c.csv);
    }
    // A 2003 document is read as one part, and the reference must read that part with expat and
    // never hand it over.
    ASSERT_EQ(reference.paths.parts.size(), 1U);
    EXPECT_EQ(reference.paths.parts[0].reading, "expat");
    EXPECT_EQ(reference.paths.parts[0].handed_over, "");
    ASSERT_EQ(usual.paths.parts.size(), 1U);
    const workbook::PartPath& path = usual.paths.parts[0];
    const Outcome strict = read_along(c.xml, {PathChoice::Reading::usual, true});
    // With left and scanner_left both empty, the scanner itself must keep the document. With only
    // scanner_left set, for example "prolog at byte 0" for the UTF-16 case, the prefixed reading
    // takes it over.
    if (c.left.empty()) {
        if (c.scanner_left.empty()) {
            EXPECT_EQ(path.reading, "scanner") << path.handed_over;
            EXPECT_EQ(path.handed_over, "");
        } else {
            EXPECT_EQ(path.reading, "prefixed");
            EXPECT_THAT(path.handed_over, HasSubstr("fast reading left it: " + c.scanner_left));
        }
        // Where a fast reading keeps the document, the strict choice must give the reference's
        // table and error.
        EXPECT_EQ(strict.csv, reference.csv);
        EXPECT_EQ(strict.kind, reference.kind);
    } else {
        EXPECT_EQ(path.reading, "expat");
        EXPECT_THAT(path.handed_over, HasSubstr("fast reading left it: " + c.left));
        EXPECT_EQ(strict.kind, ErrorKind::unsupported);
    }
}

// Repeats a 35-byte line (9 bytes for three CJK characters plus 26 ASCII bytes holding two
// references) until the size reaches 614400 bytes. That stops after 17555 repetitions, at 614425
// bytes, giving one Data value far longer than any other case.
std::string long_text() {
    std::string text;
    while (text.size() < std::size_t{600} << 10U) {
        text += "长文本 &amp; long text &#x4E2D;\n";
    }
    return text;
}

// Built once at static initialization and shared by the very_long_text case.
const std::string long_value = long_text();

// The name generator turns each case's name into its test name, so names must be unique and usable
// as gtest identifiers.
INSTANTIATE_TEST_SUITE_P(
    xml2003, BothReadings,
    testing::Values(
        PathCase{"as_excel_writes_it",
                 document("<Column ss:Width=\"40\"/><Row ss:AutoFitHeight=\"0\">" + cell("String", "名称") +
                              cell("Number", "1", "ss:StyleID=\"d\"") + "</Row><Row ss:Index=\"3\">" +
                              cell("Boolean", "1", "ss:Index=\"2\"") + "</Row>",
                          style("d", "Short Date"), true),
                 "名称,1904-01-02\n,\n,TRUE", ""},
        PathCase{"index_skips_and_merges",
                 document("<Row>" + cell("String", "wide", "ss:MergeAcross=\"1\"") +
                          cell("String", "tall", "ss:MergeDown=\"1\"") + "</Row><Row>" + cell("String", "x") +
                          cell("String", "y") + "</Row><Row ss:Index=\"4\">" + cell("Number", "7", "ss:Index=\"4\"") +
                          "</Row>"),
                 "wide,,tall,\nx,y,,\n,,,\n,,,7", ""},
        PathCase{"another_prefix_for_the_spreadsheet",
                 "<Workbook xmlns=\"" + std::string(spreadsheet_uri) + "\" xmlns:s=\"" + std::string(spreadsheet_uri) +
                     "\"><Worksheet s:Name=\"A\"><Table><Row s:Index=\"2\"><Cell s:Index=\"2\"><Data "
                     "s:Type=\"Number\">5</Data></Cell></Row></Table></Worksheet></Workbook>",
                 ",\n,5", ""},
        PathCase{"prefixes_on_every_element",
                 "<ss:Workbook xmlns:ss=\"" + std::string(spreadsheet_uri) +
                     "\"><ss:Worksheet ss:Name=\"A\"><ss:Table><ss:Row><ss:Cell Index=\"2\"><ss:Data "
                     "Type=\"Number\">5</ss:Data></ss:Cell></ss:Row></ss:Table></ss:Worksheet></ss:Workbook>",
                 ",5", ""},
        PathCase{"default_namespace_only",
                 "<Workbook xmlns=\"" + std::string(spreadsheet_uri) +
                     "\"><Worksheet Name=\"A\"><Table><Row><Cell Index=\"3\"><Data Type=\"Number\">1</Data></Cell>"
                     "</Row></Table></Worksheet></Workbook>",
                 ",,1", ""},
        PathCase{"ss_bound_to_another_namespace",
                 "<Workbook xmlns=\"" + std::string(spreadsheet_uri) + "\" xmlns:ss=\"urn:other\" xmlns:s=\"" +
                     std::string(spreadsheet_uri) +
                     "\"><Worksheet s:Name=\"A\"><Table><Row><Cell ss:Index=\"3\"><Data s:Type=\"Number\">1</Data>"
                     "</Cell></Row></Table></Worksheet></Workbook>",
                 "1", ""},
        PathCase{"prefix_bound_again_below",
                 workbook_with(excel_declarations,
                               "<Row xmlns:ss=\"urn:other\"><Cell ss:Index=\"3\"><Data Type=\"Number\">1</Data></Cell>"
                               "</Row><Row>" +
                                   cell("Number", "2", "ss:Index=\"2\"") + "</Row>"),
                 "1,\n,2", ""},
        PathCase{"default_namespace_changed_below",
                 workbook_with(excel_declarations,
                               "<Row><Cell xmlns=\"urn:other\"><Data ss:Type=\"Number\">1</Data>"
                               "</Cell>" +
                                   cell("Number", "2") + "</Row>"),
                 "2", ""},
        PathCase{"default_namespace_undeclared_below",
                 workbook_with(excel_declarations, "<Row xmlns=\"\">" + cell("Number", "1") + "</Row><Row>" +
                                                       cell("Number", "3") + "</Row>"),
                 "3", ""},
        PathCase{"cdata_comments_references_and_instructions",
                 document("<Row><Cell><Data ss:Type=\"String\"><![CDATA[<a>&]]><!-- note -->&amp;&#x4E2D;&#20013;"
                          "<?pi x?>z</Data></Cell><!-- between --></Row>"),
                 "<a>&&中中z", ""},
        PathCase{"xml_space_attribute",
                 document("<Row><Cell><Data ss:Type=\"String\" xml:space=\"preserve\"> a </Data></Cell></Row>"), " a ",
                 ""},
        PathCase{"byte_order_mark", "\xEF\xBB\xBF" + document("<Row>" + cell("Number", "1") + "</Row>"), "1", ""},
        PathCase{"utf16",
                 test_support::utf16_with_bom(document("<Row>" + cell("String", "x") + cell("Number", "2") + "</Row>")),
                 "x,2", "", "prolog at byte 0"},
        PathCase{"rich_text",
                 document("<Row><Cell><ss:Data ss:Type=\"String\" xmlns=\"http://www.w3.org/TR/REC-html40\">"
                          "<B>bold</B><Font html:Color=\"#FF0000\" html:Size=\"9\"> red<I>!</I></Font></ss:Data>"
                          "</Cell></Row>"),
                 "bold red!", ""},
        PathCase{"very_long_text", document("<Row>" + cell("String", long_value) + cell("Number", "1") + "</Row>"), "",
                 ""},
        PathCase{"several_worksheets",
                 document(Book{"",
                               {{"一", "<Row>" + cell("Number", "1") + "</Row>"},
                                {"二", "<Row>" + cell("Number", "2") + "</Row>"}}}),
                 "1", ""},
        PathCase{
            "instructions_and_comments_around_the_root",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<?mso-application progid=\"Excel.Sheet\"?><!-- 报表 -->" +
                document("<Row><!----><?x?>" + cell("Number", "1") + "<!-- a - b --></Row>").substr(63) +
                "<!-- end --><?pi data?>\n",
            "1", ""},
        PathCase{"cdata_line_breaks_and_brackets",
                 document("<Row>" + cell("String", "<![CDATA[a\r\nb\rc]]]]><![CDATA[>]]>") + "</Row>"),
                 "\"a\nb\nc]]>\"", ""},
        PathCase{"double_hyphen_in_a_comment", document("<Row><!-- a -- b -->" + cell("Number", "1") + "</Row>"), "",
                 "error"},
        PathCase{"control_character_in_an_instruction", document("<Row><?pi a\x01?>" + cell("Number", "1") + "</Row>"),
                 "", "error"},
        PathCase{"declaration_out_of_place", " " + document("<Row>" + cell("Number", "1") + "</Row>"), "", "error"},
        PathCase{"instruction_target_run_into_its_data",
                 "<?xm? version=\"1.0\"?>" + document("<Row>" + cell("Number", "1") + "</Row>").substr(21), "",
                 "error"},
        PathCase{"reserved_instruction_target", document("<Row><?XmL a?>" + cell("Number", "1") + "</Row>"), "",
                 "error"},
        PathCase{"text_after_the_root", document("<Row>" + cell("Number", "1") + "</Row>") + "x", "1", ""},
        PathCase{"cdata_outside_the_root", document("") + "<![CDATA[x]]>", "", ""},
        PathCase{"second_root", document("") + "<Workbook/>", "", ""},
        PathCase{"two_prefixes_for_one_namespace",
                 workbook_with(excel_declarations + " xmlns:s2=\"" + std::string(spreadsheet_uri) + "\"",
                               "<Row>" + cell("Number", "1", "s2:Index=\"2\"") + "</Row>"),
                 ",1", "namespaces"},
        PathCase{"two_prefixes_hiding_a_duplicate",
                 workbook_with(excel_declarations + " xmlns:s2=\"" + std::string(spreadsheet_uri) + "\"",
                               "<Row>" + cell("Number", "1", "ss:Index=\"2\" s2:Index=\"3\"") + "</Row>"),
                 "", "namespaces"},
        PathCase{"undeclared_prefix",
                 workbook_with(excel_declarations, "<Row>" + cell("Number", "1", "foo:Index=\"2\"") + "</Row>"), "",
                 "namespaces at byte"},
        PathCase{"prefix_undeclared_with_nothing",
                 workbook_with(excel_declarations, "<Row xmlns:html=\"\">" + cell("Number", "1") + "</Row>"), "",
                 "namespaces"},
        PathCase{"reserved_prefix_declared",
                 workbook_with(excel_declarations + " xmlns:xml=\"http://www.w3.org/XML/1998/namespace\"",
                               "<Row>" + cell("Number", "1") + "</Row>"),
                 "1", "namespaces"},
        PathCase{"digit_after_the_colon",
                 workbook_with(excel_declarations, "<Row>" + cell("Number", "1", "ss:0ID=\"x\"") + "</Row>"), "",
                 "namespaces"},
        PathCase{"element_name_after_the_colon_beyond_ascii",
                 workbook_with(excel_declarations, "<Row><html:é/>" + cell("Number", "1") + "</Row>"), "1",
                 "namespaces"},
        PathCase{"instruction_target_with_a_colon",
                 workbook_with(excel_declarations, "<Row><?a:b c?>" + cell("Number", "1") + "</Row>"), "",
                 "namespaces"},
        PathCase{"name_with_two_colons",
                 workbook_with(excel_declarations, "<Row><html:a:b/>" + cell("Number", "1") + "</Row>"), "",
                 "namespaces"},
        PathCase{"damaged_cell", document("<Row>" + cell("Number", "1,5") + "</Row>"), "", "error: 数值无效"},
        PathCase{"another_root", "<?xml version=\"1.0\"?><Workbook xmlns=\"urn:other\"/>", "", "error"},
        PathCase{"not_well_formed", document("<Row><Cell></Row>"), "", "error"}),
    [](const testing::TestParamInfo<PathCase>& info) { return info.param.name; });

}  // namespace

// Writes the seed corpus of every fuzz target from the test builders, so that
// the seeds follow the readers' tests instead of being binary blobs:
//     make_seeds OUTPUT_FOLDER [XLS_FIXTURES_FOLDER]
// makes OUTPUT_FOLDER/<target>/<name> for each target.
#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.hpp"
#include "support/xlsx_builder.hpp"
#include "xls/biff_encryptor.hpp"
#include "xls/biff_writer.hpp"
#include "xls/lenient_workbooks.hpp"
#include "xls/old_biff_writer.hpp"
#include "xml2003/spreadsheet_writer.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::XlsxBuilder;
using namespace xls_test;

// Creates the target's folder on demand. An existing file is truncated, so a rerun replaces its
// seeds. A failed write throws, which main turns into exit 1.
void write(const fs::path& folder, const std::string& name, std::string_view bytes) {
    fs::create_directories(folder);
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
        throw std::runtime_error("cannot write " + (folder / name).string());
    }
}

// Views the bytes as text without copying. Callers pass temporaries such as worksheet_file(...)
// straight into write, and a temporary lives until that full expression ends, so the view stays
// valid.
std::string_view text_of(const Bytes& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Every cell type, rich and phonetic text, dates in both systems, odd references.
constexpr std::string_view all_cells =
    R"(<row r="1" spans="1:8"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1"><v>3.25</v></c>)"
    R"(<c r="D1" s="1"><v>45000.5</v></c><c r="E1" s="2"><v>0.75</v></c><c r="F1" t="b"><v>1</v></c>)"
    R"(<c r="G1" t="e"><v>#DIV/0!</v></c><c r="H1" t="str"><f>A1</f><v>x&amp;y</v></c></row>)"
    R"(<row r="3"><c r="A3" t="inlineStr"><is><r><t>in</t></r><r><t xml:space="preserve"> line</t></r>)"
    R"(<rPh><t>ph</t></rPh></is></c><c r="C3" t="d" s="3"><v>2024-02-29T12:30:00Z</v></c>)"
    R"(<c r="XFD3"><v>-1E+300</v></c></row><row><c><v>1</v></c><c t="n"/><c><v>_x000D_</v></c></row>)"
    R"(<row r="1048576"><c r="B1048576" s="4"><v>1.5</v></c></row>)";

// Two shared strings. Index 0 is plain text; index 1 has formatted runs with a comma and quotes,
// an escape and a phonetic run. A1 and B1 in all_cells, of type s with values 0 and 1, point at
// them.
constexpr std::string_view shared = R"(<si><t>plain</t></si><si><r><rPr><b/></rPr><t>a,"b"</t></r>)"
                                    R"(<r><t xml:space="preserve"> c_x000A_d</t></r><rPh><t>x</t></rPh></si>)";

// The s values 1 to 4 in all_cells are positions in the format list given here. D1 (s="1") gets
// 14, E1 gets 21, C3 gets 22 and B1048576 gets 46.
XlsxBuilder full_workbook() {
    return XlsxBuilder()
        .shared_strings(shared)
        .cell_formats({0, 14, 21, 22, 46}, {{164, "yyyy-mm-dd"}})
        .sheet_data(all_cells);
}

// Entry names as some tools write them, and a package with one part in two entries.
void part_name_seeds(const fs::path& folder) {
    // Rewrites every entry name with backslashes, so a name such as xl/workbook.xml is stored as
    // xl\workbook.xml.
    write(folder, "backslash_names",
          full_workbook()
              .entry_names([](std::string_view name) {
                  std::string spelt(name);
                  std::ranges::replace(spelt, '/', '\\');
                  return spelt;
              })
              .bytes());
    // Adds an entry under a mixed-case sheet name holding an empty worksheet, so a name compared
    // without regard to case can match two entries.
    write(folder, "part_twice", full_workbook().extra_entry("XL/Worksheets/Sheet1.xml", "<worksheet/>").bytes());
}

void xlsx_seeds(const fs::path& folder) {
    part_name_seeds(folder);
    write(folder, "minimal", XlsxBuilder().sheet_data(R"(<row r="1"><c r="A1"><v>1</v></c></row>)").bytes());
    write(folder, "full", full_workbook().bytes());
    write(folder, "date1904", full_workbook().date1904(true).bytes());
    // Only "_x" starts an escape; "_X000D_" is text.
    write(folder, "escapes",
          XlsxBuilder()
              .shared_strings(R"(<si><t>_X000D_|_x000D_|_x005F_x0000_</t></si>)")
              .sheet_data(R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="inlineStr"><is><t>_X0000_ _x000a_</t>)"
                          R"(</is></c><c r="C1" t="str"><v>_X000D__xD83D__xDE00_</v></c></row>)")
              .bytes());
    write(folder, "empty_sheet", XlsxBuilder().bytes());
    // Replaces the builder's workbook part with one listing a single sheet, C, under rId1, built
    // from the test support's namespace constants.
    write(folder, "chart_only",
          XlsxBuilder()
              .part("xl/workbook.xml", "<workbook xmlns=\"" + std::string(test_support::xlsx_main_ns) +
                                           "\" xmlns:r=\"" + std::string(test_support::xlsx_relationships_ns) +
                                           R"("><sheets><sheet name="C" sheetId="1" r:id="rId1"/></sheets></workbook>)")
              .bytes());
    // bare() plus a text file, so the package holds no workbook part for the reader to find.
    write(folder, "no_workbook", XlsxBuilder::bare().part("readme.txt", "hello").bytes());
    // Excel 2007 beta: the workbook under a namespace of its own.
    write(folder, "excel2007_beta",
          XlsxBuilder()
              .part("xl/workbook.xml",
                    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/5/main\" "
                    "xmlns:r=\"" +
                        std::string(test_support::xlsx_relationships_ns) +
                        R"("><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>)")
              .bytes());
}

// Parts for the part fuzzer: the first byte picks the parser (see xlsx_part_fuzzer.cpp).
void part_seeds(const fs::path& folder) {
    const std::string ns = std::string(test_support::xlsx_main_ns);
    // The namespace of the .rels part itself, distinct from office_rels, which supplies r:id and
    // the relationship Type values.
    const std::string rels_ns = "http://schemas.openxmlformats.org/package/2006/relationships";
    const std::string office_rels = std::string(test_support::xlsx_relationships_ns);
    // Each pair is a selector byte and its XML. 0 is used for three worksheets: the default
    // namespace, a second main namespace with ISO 8601 durations, and an x: prefix. 1 is shared
    // strings, 2 styles, 3 workbook, 4 relationships and 5 content types.
    const std::vector<std::pair<char, std::string>> parts = {
        {0, "<worksheet xmlns=\"" + ns + "\"><sheetData>" + std::string(all_cells) + "</sheetData></worksheet>"},
        {0, R"(<worksheet xmlns="http://purl.oclc.org/ooxml/spreadsheetml/main"><sheetData><row>)"
            R"(<c t="d" s="1"><v>PT0H11M0.000S</v></c><c t="d"><v>P1DT2H</v></c></row></sheetData></worksheet>)"},
        {0, "<x:worksheet xmlns:x=\"" + ns +
                "\"><x:sheetData><x:row><x:c t=\"inlineStr\"><x:is><x:t>t</x:t>"
                "</x:is></x:c></x:row></x:sheetData></x:worksheet>"},
        {1, "<sst xmlns=\"" + ns + "\" count=\"2\" uniqueCount=\"2\">" + std::string(shared) + "</sst>"},
        {2, "<styleSheet xmlns=\"" + ns +
                "\"><numFmts><numFmt numFmtId=\"164\" formatCode=\"[$-409]h:mm AM/PM;@\"/></numFmts>"
                "<cellStyleXfs><xf numFmtId=\"14\"/></cellStyleXfs><cellXfs><xf numFmtId=\"164\"/><xf numFmtId=\"47\"/>"
                "</cellXfs></styleSheet>"},
        {3, "<workbook xmlns=\"" + ns + "\" xmlns:r=\"" + office_rels +
                "\"><workbookPr date1904=\"true\"/><sheets><sheet name=\"a\" sheetId=\"1\" r:id=\"rId1\"/>"
                "<sheet name=\"b\" sheetId=\"2\" r:id=\"rId2\"/></sheets></workbook>"},
        {4, "<Relationships xmlns=\"" + rels_ns + "\"><Relationship Id=\"rId1\" Type=\"" + office_rels +
                "/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" + office_rels +
                "/sharedStrings\" Target=\"/xl/../xl/sharedStrings.xml\"/><Relationship Id=\"rId3\" Type=\"" +
                office_rels +
                "/hyperlink\" Target=\"http://example.invalid/\" TargetMode=\"External\"/>"
                "</Relationships>"},
        {5, R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
            R"(<Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" )"
            R"(ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/></Types>)"},
    };
    // Seeds are named by position, part0 to part7, so the shared strings are part3. std::string(1,
    // selector) keeps a selector of 0 as a real zero byte at the front.
    int number = 0;
    for (const auto& [selector, xml] : parts) {
        write(folder, "part" + std::to_string(number++), std::string(1, selector) + xml);
    }
}

// BIFF8 globals shared by the plain and encrypted seeds. The fourth xf uses format 164, which the
// FORMAT record here defines, and the SST holds the strings the cells' labelsst record refers to.
Bytes standard_globals() {
    return codepage(1200) + datemode(false) + xf(0, true) + xf(0) + xf(14) + xf(164) + format8(164, u"hh:mm:ss") +
           sst({u"text", u"中文", u"a,\"b\""});
}

// Cells of many record kinds, including MULRK and MULBLANK runs and formulas with several result
// kinds. string8 comes straight after the formula_special before it, the order in which BIFF
// stores a formula's string result.
Bytes standard_cells() {
    return number(0, 0, 1, 3.25) + rk(0, 1, 1, rk_integer(42)) + mulrk(1, 0, {{2, rk_double(45000)}, {3, 0x3FF00002}}) +
           labelsst(2, 0, 1, 1) + label8(2, 1, u"label") + boolerr(3, 0, 1, false) + boolerr(3, 1, 0x07, true) +
           blank(4, 0) + mulblank(4, 1, 3) + formula_number(5, 0, 1, 2.5) + formula_special(5, 1, 0) +
           string8(u"结果") + formula_special(5, 2, 2, 0x2A);
}

// Files of Excel 2.x-4.0 and bare BIFF5/BIFF8 streams, which the whole-file target reads without a compound file.
void old_biff_seeds(const fs::path& folder, const Bytes& biff8, const Bytes& biff5) {
    // BIFF2 uses its own record builders. string2 follows the formula before it, as in the BIFF8
    // cells, and the label holds raw code-page bytes.
    const Bytes biff2_cells = codepage(1251) + datemode(true) + format_old(2, "General") + format_old(2, "d/m/yy") +
                              integer2(0, 0, 1, 42) + number2(0, 1, 0, 0.5) + label2(0, 2, "\xcf\xf0") +
                              boolerr2(1, 0, 1, false) + boolerr2(1, 1, 0x07, true) + formula2_number(1, 2, 0, 1) +
                              formula2_special(2, 0, 0) + string2("text") + formula2_special(2, 1, 2, 0x2A);
    write(folder, "biff2", text_of(worksheet_file(2, biff2_cells)));
    // BIFF3 and BIFF4 share one list of cells. Only the formula record is renumbered per version,
    // 0x0206 or 0x0406, and each file is named after its version.
    for (const int biff : {3, 4}) {
        const Bytes cells = codepage(936) + format_old(biff, "General") + format_old(biff, "hh:mm") +
                            xf_old(biff, 0, true) + xf_old(biff, 1) + number(0, 0, 1, 0.25) +
                            rk(0, 1, 0, rk_integer(7)) + label5(0, 2, "\xd6\xd0") + boolerr(1, 0, 1, false) +
                            renumbered(formula_special(1, 1, 0), biff == 3 ? 0x0206 : 0x0406) + string3("s");
        write(folder, "biff" + std::to_string(biff), text_of(worksheet_file(biff, cells)));
    }
    // Three sheets for the BIFF4 workbook; the middle one has another type value and no records of
    // its own.
    const std::vector<OldSheet> sheets = {{"One", 0x0010, xf_old(4, 0) + number(0, 0, 0, 1)},
                                          {"Chart", 0x0020, {}},
                                          {"Two", 0x0010, xf_old(4, 14) + number(1, 1, 0, 2)}};
    write(folder, "biff4_workbook", text_of(biff4_workbook(codepage(1252), sheets)));
    write(folder, "biff4_workbook_names_in_globals",
          text_of(biff4_workbook(codepage(1252), sheets, NameLayout::in_globals)));
    write(folder, "biff4_workbook_in_compound_file",
          text_of(build_compound_file({{u"Book", biff4_workbook({}, sheets)}}).bytes));
    // The plain BIFF8 and BIFF5 streams as whole files, which the compound_file target's reader
    // also takes without a compound file.
    write(folder, "bare_biff8", text_of(biff8));
    write(folder, "bare_biff5", text_of(biff5));
}

// compound_folder gets whole files for compound_file_fuzzer, and biff_folder gets bare streams for
// biff_fuzzer. In both, the Chart sheet comes before Sheet1.
void xls_seeds(const fs::path& compound_folder, const fs::path& biff_folder, const fs::path& fixtures) {
    const std::vector<Sheet> sheets = {{u"Chart", 2, 0x0020, {}},
                                       {u"Sheet1", 0, 0x0010, wsbool(false) + standard_cells()}};
    const Bytes biff8 = workbook_stream(8, standard_globals(), sheets);
    const Bytes biff5_globals = codepage(936) + xf(0) + format5(164, "yyyy/mm/dd");
    const std::vector<Sheet> biff5_sheets{
        {u"Sheet1", 0, 0x0010, label5(0, 0, "\xD6\xD0\xCE\xC4") + number(0, 1, 0, 1.0)}};
    const Bytes biff5 = workbook_stream(5, biff5_globals, biff5_sheets);
    // biff_fuzzer reads bit 0 of the first byte: 0x01 gives a BIFF8 hint and 0x00 a BIFF5 hint.
    // Each stream is prefixed with the byte for its own version.
    write(biff_folder, "biff8", std::string(1, '\x01') + std::string(text_of(biff8)));
    write(biff_folder, "biff5", std::string(1, '\x00') + std::string(text_of(biff5)));

    write(compound_folder, "biff8_small", text_of(xls_file(8, standard_globals(), sheets)));
    write(compound_folder, "biff8_v4", text_of(xls_file(8, standard_globals(), sheets, 4096)));
    write(compound_folder, "biff5", text_of(build_compound_file({{u"Book", biff5}}).bytes));
    // 300 number records, one per row with the row index as value, make the sheet long enough for
    // the seed named after regular sectors.
    Bytes padding;
    for (int row = 0; row < 300; ++row) {
        padding = padding + number(static_cast<unsigned>(row), 0, 1, row);
    }
    write(compound_folder, "biff8_regular_sectors",
          text_of(xls_file(8, standard_globals(), {{u"Sheet1", 0, 0x0010, padding}})));
    // Only EncryptionInfo and EncryptedPackage streams, of 64 and 5000 bytes; compound_file_fuzzer
    // reads EncryptedPackage in its first stage.
    write(compound_folder, "encrypted",
          text_of(build_compound_file({{u"EncryptionInfo", Bytes(64)}, {u"EncryptedPackage", Bytes(5000)}}).bytes));
    // Writes one stream both ways. It goes into biff_folder with the hint byte, and into
    // compound_folder as the Workbook stream for BIFF8 or the Book stream otherwise, the names
    // compound_file_fuzzer looks up.
    const auto write_both = [&](const std::string& name, int biff, const Bytes& stream) {
        write(biff_folder, name, std::string(1, biff == 8 ? '\x01' : '\x00') + std::string(text_of(stream)));
        write(compound_folder, name, text_of(build_compound_file({{biff == 8 ? u"Workbook" : u"Book", stream}}).bytes));
    };
    // Files that end where their workbook stream's bytes end, in the mini stream or in regular sectors.
    write(compound_folder, "mini_stream_cut", text_of(workbook_last_and_cut(biff8)));
    write(compound_folder, "regular_sectors_cut",
          text_of(workbook_last_and_cut(workbook_stream(8, standard_globals(), {{u"Sheet1", 0, 0x0010, padding}}))));
    // BIFF5 text in a Mac code page, and in the code page of the fonts' character set.
    write_both("biff5_mac_codepage", 5,
               workbook_stream(5, codepage(10029) + xf(0),
                               {{u"Sheet1", 0, 0x0010, label5(0, 0, "\xfc\x61\x64\x6f\x77\x6e\x6f\xe6\x8d")}}));
    // No CODEPAGE record here. The second font carries character set 204, so the text's code page
    // has to come from the fonts.
    write_both("biff5_font_charset", 5,
               workbook_stream(5, font5(0) + font5(204) + xf(0),
                               {{u"Sheet1", 0, 0x0010, label5(0, 0, "\xcf\xf0\xe8\xe2\xe5\xf2")}}));
    // What real writers get wrong, and workbooks encrypted with the default password.
    const std::vector<LenientWorkbook> lenient = lenient_workbooks();
    // Each lenient workbook goes out both ways, named by its index in lenient_workbooks().
    for (std::size_t i = 0; i < lenient.size(); ++i) {
        write_both("lenient_" + std::to_string(i), lenient[i].biff, lenient[i].stream);
    }
    // Only xor_biff5 sets biff; the rest keep EncryptionSetup's default. The loop below picks the
    // BIFF8 or BIFF5 globals and sheets by setup.biff.
    const std::vector<std::pair<std::string, EncryptionSetup>> encryptions{
        {"xor", {Encryption::xor_obfuscation}},
        {"xor_biff5", {.method = Encryption::xor_obfuscation, .biff = 5}},
        {"rc4", {Encryption::rc4}},
        {"rc4_cryptoapi", {Encryption::rc4_cryptoapi}},
    };
    for (const auto& [name, setup] : encryptions) {
        write_both("encrypted_" + name, setup.biff,
                   setup.biff == 8 ? encrypted_workbook_stream(setup, standard_globals(), sheets)
                                   : encrypted_workbook_stream(setup, biff5_globals, biff5_sheets));
    }
    old_biff_seeds(compound_folder, biff8, biff5);
    // fixtures is empty when no second argument is given. Otherwise every .xls file in it is
    // copied in, replacing any generated seed of the same name.
    if (!fixtures.empty()) {
        for (const auto& entry : fs::directory_iterator(fixtures)) {
            if (entry.path().extension() == ".xls") {
                fs::copy_file(entry.path(), compound_folder / entry.path().filename(),
                              fs::copy_options::overwrite_existing);
            }
        }
    }
}

// XML spreadsheets: the first byte picks the first worksheet, the second, or the names only.
void xml2003_seeds(const fs::path& folder) {
    using xml2003_test::Book;
    using xml2003_test::cell;
    using xml2003_test::document;
    using xml2003_test::style;
    // Named styles the cells refer to by ss:StyleID, including one given date as its third
    // argument and one with elapsed hours.
    const std::string styles = style("date", "Short Date") + style("time", "Long Time") +
                               style("code", "yyyy\\-mm\\-dd\\ hh:mm") + style("child", "", "date") +
                               style("elapsed", "[h]:mm:ss");
    // A Column with Span, and rows with Index and Span. It has merges across and down, and Number,
    // String, Boolean, Error and DateTime data. It also has formulas, rich HTML text with a
    // comment, and a cell after a merge.
    const std::string cells =
        "<Column ss:StyleID=\"date\" ss:Span=\"1\"/><Row ss:Index=\"2\" ss:StyleID=\"time\">" +
        cell("Number", "45296.5") + cell("String", "a,\"b\"", "ss:Index=\"4\" ss:MergeAcross=\"1\"") +
        cell("Boolean", "1", "ss:MergeDown=\"2\"") + cell("Error", "#DIV/0!") +
        cell("DateTime", "1899-12-31T06:00:00.000", "ss:StyleID=\"elapsed\"") + "</Row><Row ss:Span=\"1\">" +
        cell("DateTime", "2024-02-29T12:30:00.000", "ss:StyleID=\"child\" ss:Formula=\"=NOW()\"") +
        "<Cell ss:Formula=\"=A1\"/><Cell><ss:Data ss:Type=\"String\" xmlns=\"http://www.w3.org/TR/REC-html40\">"
        "<B>rich</B><Font html:Color=\"#FF0000\"> text</Font></ss:Data><Comment><ss:Data>c</ss:Data></Comment>"
        "</Cell></Row><Row>" +
        cell("Number", "1E-7", "ss:StyleID=\"code\"") + cell("String", "after merge") + "</Row>";
    const std::string two_sheets = document(Book{styles, {{"一", cells}, {"二", cells}}});
    for (const char mode : {'\x00', '\x01', '\x02'}) {
        write(folder, "all_cells_" + std::to_string(static_cast<int>(mode)), std::string(1, mode) + two_sheets);
    }
    write(folder, "date1904", '\x00' + document(Book{styles, {{"s", cells}}, true}));
    write(folder, "prefixed",
          "\x00<ss:Workbook xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"><ss:Worksheet ss:Name=\"s\">"
          "<ss:Table><ss:Row><ss:Cell Index=\"3\"><ss:Data Type=\"Number\">5</ss:Data></ss:Cell></ss:Row>"
          "</ss:Table></ss:Worksheet></ss:Workbook>");
    // Mode byte 2 with a comment and a processing instruction inside a row, CDATA holding CR LF,
    // character references, and a comment after the root.
    write(folder, "markup",
          "\x02" +
              document("<Row><!-- c --><?pi x?>" + cell("String", "<![CDATA[a\r\nb]]>&amp;&#x4E2D;\r") + "</Row>") +
              "<!-- end -->");
    std::string utf16 = "\x00\xFF\xFE";
    // Appends a zero byte after each byte of the document, which is UTF-16 little-endian for ASCII
    // text.
    for (const char c : document("<Row>" + cell("String", "x") + "</Row>")) {
        utf16 += c;
        utf16 += '\0';
    }
    write(folder, "utf16", utf16);
}

// Seeds for csv_writer_fuzzer, whose loop draws each cell's row in 0-40, column in 0-12 and text
// of up to 64 characters from these bytes.
void csv_seeds(const fs::path& folder) {
    using namespace std::string_view_literals;
    // Row, column and a length-prefixed text, as FuzzedDataProvider takes them (integers from the end).
    write(folder, "quotes", "a,\"b\"\r\nx\x09\x01\x02"sv);
    write(folder, "unordered", "zz\x02\x00\x00\x01\x09\x03"sv);
}

// Pages and text like those that banks, ERP systems and Excel write under an .xls name.
void web_and_text_seeds(const fs::path& html_folder, const fs::path& text_folder) {
    // One table shared by the HTML pages. It has a header spanning two columns, rowspan=0, a
    // leading-zero number, a thousands separator, a line break, a non-breaking space, and a nested
    // table with unclosed cells.
    const std::string table =
        "<table><tr><th colspan=2>账号</th><td rowspan=0>x</td></tr><tr><td>00123</td>"
        "<td>1,234.50<br>&nbsp;<table><tr><td>a<td>b</table></td></tr></table>";
    write(html_folder, "utf8_page",
          "<!DOCTYPE html><html><head><title>报表</title><style>td{}</style></head><body>" + table +
              "<script>x</script><!-- c --></body></html>");
    // The page is encoded as GB18030 while its meta tag declares gb2312, so the encoding must be
    // found from the markup.
    write(html_folder, "gbk_page",
          platform::encode_gb18030("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                                   "charset=gb2312\"></head><body>" +
                                   table + "</body></html>"));
    // Two HTML parts. The first is quoted-printable, with encoded bytes, =3D, a soft line break
    // and a worksheet list. The second is base64.
    write(html_folder, "mhtml",
          "MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=\"b\"\r\n\r\n--b\r\n"
          "Content-Location: file:///C:/a.htm\r\nContent-Transfer-Encoding: quoted-printable\r\n"
          "Content-Type: text/html; charset=\"utf-8\"\r\n\r\n<!--[if gte mso 9]><xml><x:ExcelWorksheets>"
          "<x:ExcelWorksheet><x:Name>S1</x:Name><x:WorksheetSource HRef=3D\"a.htm\"/></x:ExcelWorksheet>"
          "</x:ExcelWorksheets></xml><![endif]--><table><tr><td>=E4=B8=AD</td></tr>=\r\n</table>\r\n--b\r\n"
          "Content-Location: file:///C:/b.htm\r\nContent-Transfer-Encoding: base64\r\n"
          "Content-Type: text/html\r\n\r\nPHRhYmxlPjx0cj48dGQ+YjwvdGQ+PC90cj48L3RhYmxlPg==\r\n--b--\r\n");
    write(text_folder, "tab_utf8", "代码\t名称\r\n600000\t\"浦发\n银行\"\r\n");
    write(text_folder, "comma_gbk", platform::encode_gb18030("a,\"b,\"\"c\"\"\"\rd,e\n"));
    // The length 12 is given because the literal holds zero bytes: 2 for the byte-order mark and
    // 10 for a, tab, b, CR and LF at two bytes each.
    write(text_folder, "utf16",
          std::string("\xFF\xFE"
                      "a\0\t\0b\0\r\0\n\0",
                      12));
}

}  // namespace

// Each target's seeds go under a folder named for it. Bad usage exits with 2; a throw from any
// seed function exits with 1, such as a filesystem error from creating folders or copying
// fixtures.
int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: make_seeds OUTPUT_FOLDER [XLS_FIXTURES_FOLDER]\n";
        return 2;
    }
    const fs::path out = argv[1];
    try {
        xlsx_seeds(out / "xlsx_package");
        part_seeds(out / "xlsx_part");
        xls_seeds(out / "compound_file", out / "biff", argc == 3 ? fs::path(argv[2]) : fs::path());
        xml2003_seeds(out / "xml2003");
        csv_seeds(out / "csv_writer");
        web_and_text_seeds(out / "html_page", out / "delimited_text");
    } catch (const std::exception& error) {
        std::cerr << "make_seeds: " << error.what() << '\n';
        return 1;
    }
    return 0;
}

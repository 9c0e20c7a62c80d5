// Writes XML Spreadsheet 2003 documents for tests, fuzz seeds and benchmarks:
// the markup around the parts a test cares about.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace xml2003_test {

struct Sheet {
    std::string name;
    std::string table;  // what goes inside <Table>: Column and Row elements
};

struct Book {
    std::string styles;  // Style elements
    std::vector<Sheet> sheets;
    bool date1904 = false;
};

// Builds the whole document as one string, with the sheets in vector order. An empty sheet vector
// gives a Workbook with no Worksheet at all, which the no_worksheet refusal relies on. Nothing
// passed in is escaped, so names, styles and tables must already be valid markup.
inline std::string document(const Book& book) {
    // The prolog is 22 bytes of XML declaration plus newline, then 41 bytes of mso-application
    // instruction plus newline. Tests that cut with substr(22) drop only the declaration, and
    // substr(63) drops both lines.
    std::string xml =
        "<?xml version=\"1.0\"?>\n<?mso-application progid=\"Excel.Sheet\"?>\n"
        "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
        "xmlns:o=\"urn:schemas-microsoft-com:office:office\" xmlns:x=\"urn:schemas-microsoft-com:office:excel\" "
        "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\" xmlns:html=\"http://www.w3.org/TR/REC-html40\">\n";
    if (book.date1904) {
        xml += "<ExcelWorkbook xmlns=\"urn:schemas-microsoft-com:office:excel\"><Date1904/></ExcelWorkbook>\n";
    }
    // The built-in Default style always comes first and has no NumberFormat. A caller's own Style
    // with ss:ID Default is therefore a second element with the same ID, and the reader tests
    // expect that second one's format to apply.
    xml += "<Styles><Style ss:ID=\"Default\" ss:Name=\"Normal\"><Alignment ss:Vertical=\"Bottom\"/></Style>" +
           book.styles + "</Styles>\n";
    for (const Sheet& sheet : book.sheets) {
        xml += "<Worksheet ss:Name=\"" + sheet.name + "\"><Table>" + sheet.table +
               "</Table><WorksheetOptions xmlns=\"urn:schemas-microsoft-com:office:excel\"/></Worksheet>\n";
    }
    return xml + "</Workbook>\n";
}

// One sheet called Sheet1.
inline std::string document(std::string_view table, std::string_view styles = {}, bool date1904 = false) {
    // Keeps the caller's order of table, styles and date1904, and names the one sheet Sheet1.
    return document(Book{std::string(styles), {{"Sheet1", std::string(table)}}, date1904});
}

// <Cell ATTRIBUTES><Data ss:Type="TYPE">VALUE</Data></Cell>
inline std::string cell(std::string_view type, std::string_view value, std::string_view attributes = {}) {
    // Attributes follow a single space. The value is written as given, so callers pass entities or
    // CDATA sections themselves, such as a,&quot;b&quot;.
    std::string xml = "<Cell";
    if (!attributes.empty()) {
        xml += ' ';
        xml += attributes;
    }
    return xml + "><Data ss:Type=\"" + std::string(type) + "\">" + std::string(value) + "</Data></Cell>";
}

// An empty format writes no NumberFormat, leaving the format to come from the parent. An empty
// parent writes no ss:Parent.
inline std::string style(std::string_view id, std::string_view format, std::string_view parent = {}) {
    std::string xml = "<Style ss:ID=\"" + std::string(id) + "\"";
    if (!parent.empty()) {
        xml += " ss:Parent=\"" + std::string(parent) + "\"";
    }
    xml += ">";
    if (!format.empty()) {
        xml += "<NumberFormat ss:Format=\"" + std::string(format) + "\"/>";
    }
    return xml + "</Style>";
}

}  // namespace xml2003_test

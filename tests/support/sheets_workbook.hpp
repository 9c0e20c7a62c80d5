// Workbooks of several sheets for the tests of sheet choice: an .xlsx through
// XlsxBuilder and an .xls through the BIFF writer, each sheet holding its name in A1.
#pragma once

#include <string>
#include <vector>

#include "support/xlsx_builder.hpp"

namespace test_support {

struct SheetSpec {
    std::string name;
    bool chart = false;  // a chart sheet, which the worksheet count passes over
};

// The sheets in tab order; a worksheet's A1 holds its name.
inline XlsxBuilder sheets_xlsx(const std::vector<SheetSpec>& sheets) {
    std::string entries;
    std::string relationships;
    XlsxBuilder builder;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        const std::string id = "rId" + std::to_string(i + 1);
        const std::string target = sheets[i].chart ? "chartsheets/sheet" + std::to_string(i + 1) + ".xml"
                                                   : "worksheets/sheet" + std::to_string(i + 1) + ".xml";
        entries +=
            "<sheet name=\"" + sheets[i].name + "\" sheetId=\"" + std::to_string(i + 1) + "\" r:id=\"" + id + "\"/>";
        relationships += "<Relationship Id=\"" + id +
                         "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" +
                         (sheets[i].chart ? "chartsheet" : "worksheet") + "\" Target=\"" + target + "\"/>";
        builder.part("xl/" + target, "<worksheet xmlns=\"" + std::string(xlsx_main_ns) +
                                         "\"><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" +
                                         sheets[i].name + "</t></is></c></row></sheetData></worksheet>");
    }
    builder.part("xl/workbook.xml", "<workbook xmlns=\"" + std::string(xlsx_main_ns) + "\" xmlns:r=\"" +
                                        std::string(xlsx_relationships_ns) + "\"><sheets>" + entries +
                                        "</sheets></workbook>");
    builder.part("xl/_rels/workbook.xml.rels",
                 "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
                     relationships + "</Relationships>");
    return builder;
}

}  // namespace test_support

// windows_case_files FOLDER: writes the workbooks of the command-line cases into FOLDER:
// small.xlsx (Chinese text), cp936.xls (BIFF5 whose text is in code page 936), biff4.xls
// (an Excel 4.0 worksheet file, code page 936) and
// large.xlsx (enough rows that writing its CSV takes a moment).
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "support/xlsx_builder.hpp"
#include "xls/biff_writer.hpp"
#include "xls/old_biff_writer.hpp"

namespace {

std::string inline_row(int row, const std::string& text, int number) {
    const std::string r = std::to_string(row);
    return "<row r=\"" + r + "\"><c r=\"A" + r + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c><c r=\"B" + r +
           "\"><v>" + std::to_string(number) + "</v></c></row>";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: windows_case_files FOLDER\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];

    test_support::XlsxBuilder()
        .sheet_data(inline_row(1, "名称", 1) + inline_row(2, "苹果", 3))
        .write(folder / "small.xlsx");

    using xls_test::operator+;
    const auto xls =
        xls_test::xls_file(5, xls_test::codepage(936) + xls_test::xf(0),
                           {{u"Sheet1", 0, 0x0010,
                             xls_test::label5(0, 0, "\xd6\xd0\xce\xc4") + xls_test::label5(0, 1, "\xc4\xe3\xba\xc3")}});
    std::ofstream(folder / "cp936.xls", std::ios::binary)
        .write(reinterpret_cast<const char*>(xls.data()), static_cast<std::streamsize>(xls.size()));

    // An Excel 4.0 worksheet file (BIFF4, no compound file), its text in code page 936.
    const auto biff4 =
        xls_test::worksheet_file(4, xls_test::codepage(936) + xls_test::xf_old(4, 0) +
                                        xls_test::label5(0, 0, "\xd6\xd0\xce\xc4") + xls_test::number(0, 1, 0, 1.5));
    std::ofstream(folder / "biff4.xls", std::ios::binary)
        .write(reinterpret_cast<const char*>(biff4.data()), static_cast<std::streamsize>(biff4.size()));

    std::string rows;
    constexpr int large_rows = 200000;
    for (int row = 1; row <= large_rows; ++row) {
        rows += inline_row(row, "第" + std::to_string(row) + "行，中文文本", row);
    }
    test_support::XlsxBuilder().sheet_data(rows).write(folder / "large.xlsx");
    return 0;
}

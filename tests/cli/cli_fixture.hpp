// What the command line's tests share: the program, a fresh folder and small workbooks.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "conversion/job.hpp"
#include "conversion/temp_folder.hpp"
#include "support/process.hpp"
#include "support/xlsx_builder.hpp"

namespace cli_test {

inline constexpr const char* cli = CONVERT_CSV_CLI;

// Text with the delimiters, a quote and a line break, a number and an empty cell.
inline constexpr std::string_view sheet_rows =
    R"(<row r="1"><c r="A1" t="inlineStr"><is><t>名称</t></is></c><c r="B1"><v>42</v></c></row>)"
    R"(<row r="2"><c r="A2" t="inlineStr"><is><t>x,"y"</t></is></c></row>)"
    R"(<row r="3"><c r="A3" t="inlineStr"><is><t>a;b|c	d</t></is></c><c r="C3" t="inlineStr"><is><t>€ 𠀋</t></is></c></row>)";
inline constexpr std::string_view sheet_csv = "名称,42,\r\n\"x,\"\"y\"\"\",,\r\na;b|c\td,,€ 𠀋\r\n";

inline std::string output_of(const std::string& base) {
    return base + std::string(conversion::output_suffix);
}

class Folder : public testing::Test {
protected:
    test_support::TempFolder folder;

    // A path below the folder as the program shows it back ('\' on Windows).
    std::string at(const std::string& name) const { return test_support::shown_path(folder.text() + "/" + name); }

    // A workbook at `name` (below the folder) whose first sheet holds `rows`.
    std::string workbook(const std::string& name, std::string_view rows = sheet_rows) const {
        const std::string path = at(name);
        std::filesystem::create_directories(test_support::utf8_path(path).parent_path());
        test_support::XlsxBuilder().sheet_data(rows).write(test_support::utf8_path(path));
        return path;
    }

    std::string read(const std::string& path) const { return test_support::read_bytes(test_support::utf8_path(path)); }
    bool exists(const std::string& path) const { return std::filesystem::exists(test_support::utf8_path(path)); }
};

}  // namespace cli_test

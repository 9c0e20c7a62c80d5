// Builds a small .xlsx package in a test from its XML parts. It starts as a
// minimal workbook with one empty worksheet, "Sheet1" at xl/worksheets/sheet1.xml;
// each part can be replaced, and parts that are set explicitly win over the
// defaults. The workbook's relationships name sharedStrings.xml and styles.xml
// only when those parts are present.
//
//     XlsxBuilder().sheet_data(R"(<row r="1"><c r="A1"><v>1</v></c></row>)").write(path);
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace test_support {

inline constexpr std::string_view xlsx_main_ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline constexpr std::string_view xlsx_relationships_ns =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

class XlsxBuilder {
public:
    XlsxBuilder() = default;
    // A zip with only the parts that are set, none of the defaults.
    static XlsxBuilder bare();

    // The first worksheet with these rows (the XML inside <sheetData>).
    XlsxBuilder& sheet_data(std::string_view rows);
    // xl/sharedStrings.xml with these items (the XML of the <si> elements).
    XlsxBuilder& shared_strings(std::string_view items);
    // xl/styles.xml with this content (the XML inside <styleSheet>).
    XlsxBuilder& styles(std::string_view content);
    // xl/styles.xml whose cellXfs 0, 1, ... use these numFmtIds, with custom codes (id, formatCode).
    XlsxBuilder& cell_formats(const std::vector<int>& format_ids,
                              const std::vector<std::pair<int, std::string>>& custom_formats = {});
    // Whether the default workbook part declares the 1904 date system.
    XlsxBuilder& date1904(bool on);

    // Sets a part (name without leading slash) to exactly this content.
    XlsxBuilder& part(std::string name, std::string content);
    // Leaves a part out, default or not.
    XlsxBuilder& remove(std::string_view name);

    // Writes each part under the zip entry name that `rename` gives for its part name,
    // as tools that spell names their own way do (backslashes, other letter case).
    XlsxBuilder& entry_names(std::function<std::string(std::string_view)> rename);
    // One more zip entry under exactly this name, after the parts, even when an
    // entry of that name is already there.
    XlsxBuilder& extra_entry(std::string name, std::string content);

    // The zip package.
    std::string bytes() const;
    void write(const std::filesystem::path& path) const;

private:
    bool has(std::string_view name) const;
    std::vector<std::pair<std::string, std::string>> all_parts() const;

    std::vector<std::pair<std::string, std::string>> parts_;
    std::vector<std::string> removed_;
    std::function<std::string(std::string_view)> rename_;
    std::vector<std::pair<std::string, std::string>> extra_entries_;
    bool defaults_ = true;
    bool date1904_ = false;
};

}  // namespace test_support

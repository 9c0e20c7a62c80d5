/*
 * Checks the name rules of the conversion job: check_file, which gives a path without its final
 * ".xlsx" or ".xls", or nothing; workbook_extension under each letter-case rule; and the fixed
 * output suffix. Each test walks a table of cases, with SCOPED_TRACE naming the case that fails.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "conversion/job.hpp"

namespace {

// A path and the base check_file should give for it, or nullopt when the path is refused.
struct NameCase {
    std::string path;
    std::optional<std::string> base;
};

// The match is on the last letters of the path, not on what follows a dot: "reportxls" passes
// whole while "a.xls/" is refused. A result that would be empty is refused, as for ".xls", yet
// "D:/data/.xlsx" gives "D:/data/", because emptiness is judged on the whole remaining path.
TEST(job_CheckFile, GivesTheBaseNameOrNone) {
    const std::vector<NameCase> cases = {
        {"D:/data/report.xlsx", "D:/data/report"},
        {"D:/data/report.xls", "D:/data/report"},
        // Only the final extension goes.
        {"D:/old.xlsx.d/report.xls", "D:/old.xlsx.d/report"},
        {"D:/old.xls.d/report.xlsx", "D:/old.xls.d/report"},
        {"a.xlsx.xls", "a.xlsx"},
        {"a.xls.xlsx", "a.xls"},
        // The letters without the dot pass and keep the whole path.
        {"D:/data/reportxls", "D:/data/reportxls"},
        {"D:/data/reportxlsx", "D:/data/reportxlsx"},
        {"xls", "xls"},
        {"xlsx", "xlsx"},
        {"D:/data/.xlsx", "D:/data/"},
        // Case-sensitive.
        {"report.XLSX", std::nullopt},
        {"report.XLS", std::nullopt},
        {"report.Xlsx", std::nullopt},
        {"report.xlS", std::nullopt},
        // An empty base name counts as none.
        {".xls", std::nullopt},
        {".xlsx", std::nullopt},
        {"", std::nullopt},
        // Other endings.
        {"a.csv", std::nullopt},
        {"a.xlsm", std::nullopt},
        {"a.xlsb", std::nullopt},
        {"a.xlsx ", std::nullopt},
        {"a.xls/", std::nullopt},
        {"D:/data/report.xlsx.bak", std::nullopt},
        {"ls", std::nullopt},
        // Chinese names.
        {"D:/数据/报表.xlsx", "D:/数据/报表"},
        {"D:/数据/报表.xls", "D:/数据/报表"},
        {"D:/数据/报表xls", "D:/数据/报表xls"},
        {"D:/数据/报表.表格", std::nullopt},
    };
    for (const auto& [path, base] : cases) {
        SCOPED_TRACE("path \"" + path + "\"");
        // A refused path must give nullopt, not an empty string.
        EXPECT_EQ(conversion::check_file(path), base);
    }
}

// One test of the ending for the window (exact case) and for folders and the
// memory estimate (any case).
TEST(job_CheckFile, WorkbookExtensionUnderEachCaseRule) {
    using conversion::LetterCase;
    using conversion::WorkbookExtension;
    // The result expected for each name with exact letter case and with letter case ignored.
    struct Case {
        std::string name;
        WorkbookExtension exact;
        WorkbookExtension ignored;
    };
    // "reportxls" and "xlsx" count as extensions under both rules, matching check_file's dotless
    // names, while "ls" is too short to match.
    const std::vector<Case> cases = {
        {"report.xlsx", WorkbookExtension::xlsx, WorkbookExtension::xlsx},
        {"report.xls", WorkbookExtension::xls, WorkbookExtension::xls},
        {"report.XLSX", WorkbookExtension::none, WorkbookExtension::xlsx},
        {"report.Xls", WorkbookExtension::none, WorkbookExtension::xls},
        {"report.xlS", WorkbookExtension::none, WorkbookExtension::xls},
        {"reportxls", WorkbookExtension::xls, WorkbookExtension::xls},
        {"xlsx", WorkbookExtension::xlsx, WorkbookExtension::xlsx},
        {"报表.XLSX", WorkbookExtension::none, WorkbookExtension::xlsx},
        {"a.xls.xlsx", WorkbookExtension::xlsx, WorkbookExtension::xlsx},
        {"a.xlsm", WorkbookExtension::none, WorkbookExtension::none},
        {"a.xlsx ", WorkbookExtension::none, WorkbookExtension::none},
        {"a.csv", WorkbookExtension::none, WorkbookExtension::none},
        {"ls", WorkbookExtension::none, WorkbookExtension::none},
        {"", WorkbookExtension::none, WorkbookExtension::none},
        // Only ASCII letters fold: a fullwidth "ｘｌｓ" is no extension.
        {"a.\xEF\xBD\x98\xEF\xBD\x8C\xEF\xBD\x93", WorkbookExtension::none, WorkbookExtension::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("name \"" + c.name + "\"");
        EXPECT_EQ(conversion::workbook_extension(c.name, LetterCase::exact), c.exact);
        EXPECT_EQ(conversion::workbook_extension(c.name, LetterCase::ignored), c.ignored);
    }
}

// Spelled as UTF-8 bytes in hex, the expected text does not depend on how the source file's
// encoding is read.
TEST(job_CheckFile, OutputSuffixIsTheFixedText) {
    EXPECT_EQ(conversion::output_suffix,
              "(\xE8\xBD\xAC\xE6\xA1\xA3\xE6\x88\x90\xE5\x8A\x9F\xE3\x80\x82"  // (转档成功。
              "\xE8\xAF\xB7\xE5\x8B\xBF\xE5\xBC\x80\xE5\x90\xAF\xE6\xA1\xA3\xE6\xA1\x88\xEF\xBC\x8C"  // 请勿开启档案，
              "\xE5\xBC\x80\xE5\x90\xAF\xE4\xBC\x9A\xE9\x80\xA0\xE6\x88\x90"                          // 开启会造成
              "\xE7\xBC\x96\xE7\xA0\x81\xE5\xBC\x82\xE5\xB8\xB8\xE3\x80\x82).csv");  // 编码异常。).csv
}

}  // namespace

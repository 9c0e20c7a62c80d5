// Workbooks saved by a real spreadsheet program (made by fixtures/make_fixtures.sh).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "xls/read_helpers.hpp"

namespace xls_test {
namespace {

Bytes load_fixture(const std::string& name) {
    std::ifstream in(std::filesystem::path(XLS_FIXTURES_DIR) / name, std::ios::binary);
    const std::vector<char> chars{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    Bytes bytes(chars.size());
    std::transform(chars.begin(), chars.end(), bytes.begin(), [](char c) { return static_cast<std::byte>(c); });
    return bytes;
}

// Row n (from 1) holds n, "第n行：" and `text`, and n / 8, as make_fixtures.sh wrote them.
Grid rows_grid(int rows, const std::string& text) {
    Grid grid;
    for (int n = 1; n <= rows; ++n) {
        std::array<char, 32> eighth{};
        const auto end = std::to_chars(eighth.data(), eighth.data() + eighth.size(), n / 8.0).ptr;
        grid.push_back({std::to_string(n), "第" + std::to_string(n) + "行：" + text, std::string(eighth.data(), end)});
    }
    return grid;
}

struct Fixture {
    const char* file;
    Grid expected;
};

TEST(xls_fixtures, SavedWorkbooksReadToTheirTables) {
    const std::vector<Fixture> fixtures{
        {"basic.xls",
         {{"名称", "数量", "Note, \"quoted\""},
          {"苹果", "42", "-0.125"},
          {"香蕉 Banana", "1234567.89", ""},
          {"", "", ""},
          {"TRUE", "FALSE", "100000000000000000000"}}},
        {"dates.xls", {{"2023-03-15", "2024-02-29"}, {"13:45:30", "1999-12-31 23:59:00"}, {"45000", ""}}},
        {"formulas.xls", {{"2", "3", "6.5"}, {"合计2", "FALSE", "#DIV/0!"}, {"", "#N/A", "TRUE"}}},
        // A workbook stream in regular sectors; shared strings with formatting runs that go on in CONTINUE.
        {"rows.xls", rows_grid(400, "中文文本")},
        // Saved with the default password to open: RC4 over several 1024-byte blocks.
        {"encrypted_default.xls", rows_grid(120, "加密")},
    };
    for (const Fixture& fixture : fixtures) {
        SCOPED_TRACE(fixture.file);
        const Bytes bytes = load_fixture(fixture.file);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(read_grid(bytes), fixture.expected);
    }
}

TEST(xls_fixtures, SavedWithAnotherPasswordToOpenStaysEncrypted) {
    const auto error = read_error(load_fixture("encrypted_other.xls"));
    ASSERT_TRUE(error) << "read without an error";
    EXPECT_EQ(error->kind(), workbook::ErrorKind::encrypted);
    EXPECT_NE(error->message().find("打开密码"), std::string::npos) << error->message();
}

}  // namespace
}  // namespace xls_test

// Number texts that the reader copies as they are stored, instead of converting them.
#include <gtest/gtest.h>

#include <charconv>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/cell_text.hpp"

namespace {

// Number texts that the reader copies as they are must be exactly what converting them gives.
TEST(xlsx_number_copy, CopiesOnlyTextsThatConvertToThemselves) {
    struct Case {
        std::string_view text;
        bool copied;
    };
    const std::vector<Case> cases = {
        {"0", true},
        {"7", true},
        {"-12", true},
        {"1234.56", true},
        {"-0.5", true},
        {"0.000001", true},
        {"123456789012345", true},
        {"100000000000000000000", true},
        {"1000000000000000000000", false},  // written as 1e+21
        {"12345678901234567", false},       // more than 15 digits: converted
        {"0.30000000000000004", false},
        {"0.0000001", false},  // written as 1e-7
        {"1E+20", false},
        {"-0", false},
        {"00", false},
        {"01", false},
        {"1.50", false},
        {"1.", false},
        {".5", false},
        {"+1", false},
        {" 1", false},
        {"1e5", false},
        {"", false},
        {"-", false},
        {"0.", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(workbook::is_shortest_number_text(c.text), c.copied) << c.text;
        if (c.copied) {
            double value = 0;
            std::from_chars(c.text.data(), c.text.data() + c.text.size(), value);
            std::string converted;
            workbook::append_number(converted, value);
            EXPECT_EQ(converted, c.text);
        }
    }
}

}  // namespace

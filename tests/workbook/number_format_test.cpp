/*
 * Tests how number format codes and built-in ids are sorted into the five FormatClass values that
 * the cell text writer uses. A code is judged by its first section only. Bracketed colours and
 * locale tags, quoted or escaped text and scientific exponents are all ignored. Ids 0 to 199 are
 * checked against the built-in table. NumberFormats shows that a code the workbook defines for an
 * id overrides the built-in class, and that the last definition of an id is the one kept.
 */
#include "workbook/number_format.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using workbook::FormatClass;

// Turns a class into its name so that a mismatch prints readable text instead of an enum value.
const char* name(FormatClass c) {
    switch (c) {
    case FormatClass::general: return "general";
    case FormatClass::date: return "date";
    case FormatClass::time: return "time";
    case FormatClass::date_time: return "date_time";
    case FormatClass::elapsed: return "elapsed";
    }
    // Reached only for a value outside the five enumerators.
    return "?";
}

struct CodeCase {
    std::string code;
    FormatClass expected;
};

// Letters count as date or time parts only outside quotes, backslash escapes and _ padding, so 0\h
// and 0_m stay general. So do 0.00E+00 and ##0.0e-0, whose e is an exponent. A bracketed h, m or s
// makes a code elapsed, while [Red] and [$-804] are skipped. An unterminated quote takes in the
// rest of the code.
TEST(core_NumberFormat, FormatCodesAreClassifiedByTheirFirstSection) {
    const std::vector<CodeCase> cases = {
        // dates
        {R"(yyyy"年"m"月"d"日")", FormatClass::date},
        {"yyyy年m月d日", FormatClass::date},
        {"[$-804]yyyy/m/d", FormatClass::date},
        {"[DBNum1][$-804]yyyy\"年\"m\"月\"d\"日\"", FormatClass::date},
        {"m/d/yy", FormatClass::date},
        {"d-mmm-yy", FormatClass::date},
        {"mmm-yy", FormatClass::date},
        {"mmmm", FormatClass::date},
        {"YYYY-MM-DD", FormatClass::date},
        {"[$-F800]dddd, mmmm dd, yyyy", FormatClass::date},
        {"yyyy/m/d aaaa", FormatClass::date},
        {"[$-411]ge.m.d", FormatClass::date},
        {"[Red]yyyy-mm-dd;@", FormatClass::date},
        // times
        {"mm:ss", FormatClass::time},
        {"mm:ss.0", FormatClass::time},
        {"h:mm", FormatClass::time},
        {"hh:mm:ss AM/PM", FormatClass::time},
        {"h:mm a/p", FormatClass::time},
        {R"(上午/下午h"时"mm"分")", FormatClass::time},
        {"h\"时\"mm\"分\"ss\"秒\"", FormatClass::time},
        {"[$-F400]h:mm:ss AM/PM", FormatClass::time},
        // both
        {"m/d/yy h:mm", FormatClass::date_time},
        {"yyyy-mm-dd hh:mm:ss", FormatClass::date_time},
        {"yyyy\"年\"m\"月\"d\"日\" h:mm", FormatClass::date_time},
        // elapsed
        {"[h]:mm:ss", FormatClass::elapsed},
        {"[hh]:mm", FormatClass::elapsed},
        {"[mm]:ss", FormatClass::elapsed},
        {"[s]", FormatClass::elapsed},
        // no date or time
        {"General", FormatClass::general},
        {"general", FormatClass::general},
        {"[Red]General", FormatClass::general},
        {"0.00", FormatClass::general},
        {R"(0.00"m")", FormatClass::general},
        {"0.00E+00", FormatClass::general},
        {"##0.0e-0", FormatClass::general},
        {"[Red]0.00", FormatClass::general},
        {"[Blue][>=100]0;[Red]0", FormatClass::general},
        {"#,##0.00_);[Red](#,##0.00)", FormatClass::general},
        {"0\\h", FormatClass::general},
        {"0\\d\\a\\y\\s", FormatClass::general},
        {"0_m", FormatClass::general},
        {"* #,##0;* -#,##0", FormatClass::general},
        {"\"Date: \"0", FormatClass::general},
        {"\"unterminated yyyy", FormatClass::general},
        {"[$€-2] #,##0.00", FormatClass::general},
        {"@", FormatClass::general},
        {"", FormatClass::general},
        {";;;", FormatClass::general},
        // only the first section counts
        {"0.00;yyyy-mm-dd", FormatClass::general},
        {"yyyy-mm-dd;0.00", FormatClass::date},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(name(workbook::classify_format_code(c.code)), std::string(name(c.expected))) << "code: " << c.code;
    }
}

TEST(core_NumberFormat, BuiltInIdsWithTheirChineseMeanings) {
    // Every id outside these lists, other than 22 and 46, is expected to be general, including all
    // ids from 59 to 199.
    std::vector<int> dates = {14, 15, 16, 17, 27, 28, 29, 30, 31, 36, 50, 51, 52, 53, 54, 57, 58};
    std::vector<int> times = {18, 19, 20, 21, 32, 33, 34, 35, 45, 47, 55, 56};
    for (int id = 0; id < 200; ++id) {
        FormatClass expected = FormatClass::general;
        if (std::find(dates.begin(), dates.end(), id) != dates.end()) {
            expected = FormatClass::date;
        } else if (std::find(times.begin(), times.end(), id) != times.end()) {
            expected = FormatClass::time;
        } else if (id == 22) {
            expected = FormatClass::date_time;
        } else if (id == 46) {
            expected = FormatClass::elapsed;
        }
        EXPECT_EQ(name(workbook::builtin_format_class(id)), std::string(name(expected))) << "id " << id;
    }
}

TEST(core_NumberFormat, WorkbookCodesWinOverBuiltInIds) {
    workbook::NumberFormats formats;
    // Before any define, class_of falls back to the built-in table, and an id with no built-in
    // entry, such as 164, is general.
    EXPECT_EQ(formats.class_of(14), FormatClass::date);
    EXPECT_EQ(formats.class_of(164), FormatClass::general);

    formats.define(14, "0.00");  // redefined as a plain number
    formats.define(2, "hh:mm");  // a number id redefined as a time
    formats.define(164, "[h]:mm:ss");
    EXPECT_EQ(formats.class_of(14), FormatClass::general);
    EXPECT_EQ(formats.class_of(2), FormatClass::time);
    EXPECT_EQ(formats.class_of(164), FormatClass::elapsed);
    EXPECT_EQ(formats.class_of(22), FormatClass::date_time);

    formats.define(164, "yyyy-mm-dd");  // the later definition counts
    EXPECT_EQ(formats.class_of(164), FormatClass::date);
}

}  // namespace

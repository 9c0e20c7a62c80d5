/*
 * Tests the text written for cell values: numbers in shortest round-trip form, date serials under
 * a format class and either date system, ISO 8601 dates and durations, booleans, error codes, and
 * UTF-16 turned into UTF-8. The helpers number and serial wrap the append functions so that each
 * case compares a fresh string. One test takes its FormatClass from NumberFormats, which ties
 * format codes to the text written. The ISO tests start the output with "x": a refused text must
 * append nothing, and a taken one must append after what was there.
 */
#include "workbook/cell_text.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "workbook/number_format.hpp"

namespace {

using workbook::FormatClass;

std::string number(double value) {
    std::string out;
    workbook::append_number(out, value);
    return out;
}

// date1904 defaults to false, so unless a case says otherwise it runs in the 1900 system, where
// serial 1 is 1900-01-01.
std::string serial(double value, FormatClass format, bool date1904 = false) {
    std::string out;
    workbook::append_serial(out, value, format, date1904);
    return out;
}

// The cases show the layout: fixed notation from 1e-6 up to just below 1e21, and exponent form
// outside that range with a lowercase e and a sign on positive exponents. Negative zero is written
// as 0, and NaN and infinity as #NUM!. 0.1 + 0.2 keeps all 17 digits because any shorter text
// would read back as a different double.
TEST(core_CellText, NumbersAreShortestRoundTripInNumberToStringLayout) {
    struct Case {
        double value;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {0.0, "0"},
        {-0.0, "0"},
        {42, "42"},
        {-7, "-7"},
        {0.1, "0.1"},
        {-0.5, "-0.5"},
        {123.456, "123.456"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1.0 / 3, "0.3333333333333333"},
        {0.000001, "0.000001"},
        {0.000012345, "0.000012345"},
        {1e-7, "1e-7"},
        {-1e-7, "-1e-7"},
        {1.5e-7, "1.5e-7"},
        {1e20, "100000000000000000000"},
        {123456789012345680000.0, "123456789012345680000"},
        {1e21, "1e+21"},
        {-1.25e21, "-1.25e+21"},
        {9007199254740992.0, "9007199254740992"},  // 2^53
        {9007199254740993.0, "9007199254740992"},  // not a double: reads as 2^53
        {1.5e300, "1.5e+300"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
        {45000.5, "45000.5"},
        {std::numeric_limits<double>::quiet_NaN(), "#NUM!"},
        {std::numeric_limits<double>::infinity(), "#NUM!"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(number(c.value), c.expected) << "value " << c.value;
    }
}

TEST(core_CellText, ShortestNumbersReadBackAsTheSameDouble) {
    // A sweep over magnitudes and awkward mantissas: the text must parse back exactly.
    for (int exponent = -320; exponent <= 308; exponent += 7) {
        for (const double mantissa : {1.0, 1.1, 2.5, 3.141592653589793, 9.999999999999998, 7.000000000000001}) {
            // Steps of 7 starting at 10^-320 reach subnormal values; products that overflow to
            // infinity or underflow to zero are skipped here and left to the table above.
            const double value = mantissa * std::pow(10.0, exponent);
            if (!std::isfinite(value) || value == 0) {
                continue;
            }
            const std::string text = number(value);
            double back = 0;
            const auto result = std::from_chars(text.data(), text.data() + text.size(), back);
            // result.ptr at the end means from_chars used the whole text, so nothing trailing was
            // written.
            EXPECT_EQ(result.ptr, text.data() + text.size()) << text;
            EXPECT_EQ(back, value) << text;
            // from_chars would accept an uppercase E as well, so the lowercase layout is checked
            // on its own.
            EXPECT_EQ(text.find('E'), std::string::npos) << text;
        }
    }
}

struct SerialCase {
    double value;
    FormatClass format;
    bool date1904;
    const char* expected;
};

TEST(core_CellText, SerialsInBothDateSystems) {
    // A second as a fraction of a day, so that carries can be tested at sub-second offsets.
    constexpr double second = 1.0 / 86400;
    // 45000 in the 1900 system and 43538 in the 1904 system both give 2023-03-15, a gap of 1462
    // days. Serial 60 is 1900-02-29, so 61 is 1900-03-01. Elapsed output is total hours, unpadded:
    // 1.5104166666666667 days times 24 is 36.25 hours, written 36:15:00, and 400 days is 9600
    // hours in either system. Rounding to the millisecond comes first: 86399.9996 seconds becomes
    // 86400.000, so 45000 moves to 2023-03-16. Negative serials, serials past 9999-12-31 and NaN
    // fall back to the number text.
    const std::vector<SerialCase> cases = {
        // the 1900 system, with its 1900-02-29
        {0, FormatClass::date, false, "1899-12-31"},
        {1, FormatClass::date, false, "1900-01-01"},
        {59, FormatClass::date, false, "1900-02-28"},
        {60, FormatClass::date, false, "1900-02-29"},
        {61, FormatClass::date, false, "1900-03-01"},
        {60.25, FormatClass::date_time, false, "1900-02-29 06:00:00"},
        {45000, FormatClass::date, false, "2023-03-15"},
        {45000.75, FormatClass::date, false, "2023-03-15"},
        {45000.5, FormatClass::date_time, false, "2023-03-15 12:00:00"},
        {2958465, FormatClass::date, false, "9999-12-31"},
        // the 1904 system
        {0, FormatClass::date, true, "1904-01-01"},
        {1, FormatClass::date, true, "1904-01-02"},
        {43538, FormatClass::date, true, "2023-03-15"},
        {2957003, FormatClass::date, true, "9999-12-31"},
        // times drop whole days
        {0.5, FormatClass::time, false, "12:00:00"},
        {45000.75, FormatClass::time, false, "18:00:00"},
        {1.75, FormatClass::time, true, "18:00:00"},
        {second, FormatClass::time, false, "00:00:01"},
        // rounded to the millisecond first, carrying into the next second, minute and day
        {0.5 + 1.5 * second, FormatClass::time, false, "12:00:01.500"},
        {0.5 + 0.0004 * second, FormatClass::time, false, "12:00:00"},
        {0.5 + 0.9996 * second, FormatClass::time, false, "12:00:01"},
        {45000 + 86399.9996 * second, FormatClass::date, false, "2023-03-16"},
        {45000 + 86399.9996 * second, FormatClass::date_time, false, "2023-03-16 00:00:00"},
        {45000 + 86399.9996 * second, FormatClass::time, false, "00:00:00"},
        {45000 + 86399.123 * second, FormatClass::date_time, false, "2023-03-15 23:59:59.123"},
        {59 + 86399.9999 * second, FormatClass::date, false, "1900-02-29"},
        // elapsed: total hours, not padded
        {1.5104166666666667, FormatClass::elapsed, false, "36:15:00"},
        {130 * second, FormatClass::elapsed, false, "0:02:10"},
        {0, FormatClass::elapsed, false, "0:00:00"},
        {1.5 + 0.25 * second, FormatClass::elapsed, false, "36:00:00.250"},
        {400, FormatClass::elapsed, true, "9600:00:00"},
        // no valid date: the number
        {-1, FormatClass::date, false, "-1"},
        {-0.5, FormatClass::time, false, "-0.5"},
        {-0.5, FormatClass::elapsed, false, "-0.5"},
        {2958466, FormatClass::date, false, "2958466"},
        {2958465.999999999, FormatClass::date_time, false, "2958465.999999999"},
        {2957004, FormatClass::date, true, "2957004"},
        {1e300, FormatClass::elapsed, false, "1e+300"},
        {std::numeric_limits<double>::quiet_NaN(), FormatClass::date, false, "#NUM!"},
        // general formats
        {45000.5, FormatClass::general, false, "45000.5"},
    };
    // 2958465.999999999 is 86399.9999 seconds into 9999-12-31; rounded to the millisecond it lands
    // on the next day, which is out of range, so the number is written.
    for (const auto& c : cases) {
        EXPECT_EQ(serial(c.value, c.format, c.date1904), c.expected)
            << "serial " << c.value << " class " << static_cast<int>(c.format) << (c.date1904 ? " 1904" : "");
    }
}

// Ids reach the writer through class_of: built-ins 22, 31, 32, 46 and 57 give date_time, date,
// time, elapsed and date. Ids 164 and 165 are classed by their codes. Id 14 is a plain number once
// the workbook defines it as 0.00, so 45000 stays 45000.
TEST(core_CellText, CellFormatsFromIdsAndCodesReachTheText) {
    workbook::NumberFormats formats;
    formats.define(164, R"(yyyy"年"m"月"d"日")");
    // Elapsed hours are not padded, so 0.25 days under this code is written 6:00:00.
    formats.define(165, "[h]:mm:ss");
    formats.define(14, "0.00");  // the workbook redefines a built-in date id as a number
    struct Case {
        int id;
        double value;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {22, 45000.5, "2023-03-15 12:00:00"},
        {31, 45000, "2023-03-15"},
        {32, 0.5, "12:00:00"},
        {46, 1.5, "36:00:00"},
        {57, 45000, "2023-03-15"},
        {164, 45000, "2023-03-15"},
        {165, 0.25, "6:00:00"},
        {14, 45000, "45000"},
        {0, 45000, "45000"},
    };
    for (const auto& c : cases) {
        // serial is called without its date system argument, so every case here is in the 1900
        // system.
        EXPECT_EQ(serial(c.value, formats.class_of(c.id)), c.expected) << "id " << c.id;
    }
}

struct IsoCase {
    const char* iso;
    FormatClass format;
    const char* expected;  // nullptr: no ISO 8601 date
};

// The cases show the rules: a date alone takes midnight, and a time alone takes no date. Offsets
// such as +08:00 or -0530 are dropped and the wall time is kept. 24:00:00 rolls into the next day,
// and .9996 seconds rounds up into the next year. Under elapsed the text becomes hours since
// serial 0 of the 1900 system: 1900-01-02T12:00:00 is serial 2.5, or 60 hours, and 1900-03-01 is
// serial 61, or 1464 hours. 1899-12-30 would be serial -1 and is written as -1.
TEST(core_CellText, Iso8601DatesAreWrittenByTheirFormatsClass) {
    const std::vector<IsoCase> cases = {
        {"2024-03-05", FormatClass::date, "2024-03-05"},
        {"2024-03-05", FormatClass::general, "2024-03-05 00:00:00"},
        {"2024-03-05", FormatClass::time, "00:00:00"},
        {"2024-03-05T14:30:00", FormatClass::date, "2024-03-05"},
        {"2024-03-05T14:30:00", FormatClass::time, "14:30:00"},
        {"2024-03-05T14:30:00", FormatClass::date_time, "2024-03-05 14:30:00"},
        {"2024-03-05T14:30:00", FormatClass::general, "2024-03-05 14:30:00"},
        {"2024-03-05T14:30", FormatClass::general, "2024-03-05 14:30:00"},
        {"2024-03-05 14:30:00", FormatClass::general, "2024-03-05 14:30:00"},
        {"2024-03-05T14:30:00.123Z", FormatClass::general, "2024-03-05 14:30:00.123"},
        {"2024-03-05T14:30:00+08:00", FormatClass::general, "2024-03-05 14:30:00"},
        {"2024-03-05T14:30:00-0530", FormatClass::general, "2024-03-05 14:30:00"},
        {"2024-12-31T23:59:59.9996", FormatClass::general, "2025-01-01 00:00:00"},
        {"2024-03-05T24:00:00", FormatClass::date, "2024-03-06"},
        {"2024-02-29", FormatClass::date, "2024-02-29"},
        {"1850-07-01", FormatClass::date, "1850-07-01"},
        {"T14:30:00", FormatClass::time, "14:30:00"},
        {"14:30:05.5", FormatClass::time, "14:30:05.500"},
        {"14:30:00", FormatClass::elapsed, "14:30:00"},
        {"1900-01-02T12:00:00", FormatClass::elapsed, "60:00:00"},
        {"1900-03-01", FormatClass::elapsed, "1464:00:00"},
        {"1899-12-30", FormatClass::elapsed, "-1"},
        // no ISO 8601 date
        {"", FormatClass::date, nullptr},
        {"hello", FormatClass::date, nullptr},
        {"2023-02-29", FormatClass::date, nullptr},
        {"2024-13-01", FormatClass::date, nullptr},
        {"2024-04-31", FormatClass::date, nullptr},
        {"2024-03-05T25:00:00", FormatClass::date, nullptr},
        {"2024-03-05T12:60", FormatClass::date, nullptr},
        {"2024-03-05X", FormatClass::date, nullptr},
        {"2024-03-05T", FormatClass::date, nullptr},
        {"24-03-05", FormatClass::date, nullptr},
        {"2024-3-5", FormatClass::date, nullptr},
        {"9999-12-31T24:00:00", FormatClass::date, nullptr},
        {"2024-03-05T14:30:00Zjunk", FormatClass::date, nullptr},
    };
    // 9999-12-31T24:00:00 is refused because rolling it forward passes the last day that can be
    // written. 2023-02-29 and 2024-04-31 are refused as days their months lack, while 2024-02-29
    // is taken.
    for (const auto& c : cases) {
        std::string out = "x";
        const bool ok = workbook::append_iso8601(out, c.iso, c.format);
        if (c.expected == nullptr) {
            EXPECT_FALSE(ok) << c.iso;
            EXPECT_EQ(out, "x") << c.iso;
        } else {
            EXPECT_TRUE(ok) << c.iso;
            EXPECT_EQ(out, std::string("x") + c.expected) << c.iso << " class " << static_cast<int>(c.format);
        }
    }
}

// A duration is written as the serial number of the same length of time would be.
TEST(core_CellText, Iso8601DurationsAreWrittenAsTheirSerials) {
    // Like IsoCase, with the date system added: a duration written as a date counts from serial 0
    // of that system.
    struct DurationCase {
        const char* iso;
        FormatClass format;
        bool date1904;
        const char* expected;  // nullptr: no duration
    };
    // P2D is serial 2, so it is 1900-01-02 in one system and 1904-01-03 in the other. PT6H is 0.25
    // of a day, written as a number under general, and PT59.9996S rounds up to a full minute. The
    // refusals show the accepted form: only days, hours, minutes and seconds, in that order, with
    // a fraction only on seconds and a comma allowed as its mark. A sign is refused, and so is an
    // hour count as large as 1234567890.
    const std::vector<DurationCase> cases = {
        {"PT0H11M0.000S", FormatClass::time, false, "00:11:00"},
        {"PT13H30M", FormatClass::time, false, "13:30:00"},
        {"PT0H0M1.5S", FormatClass::time, false, "00:00:01.500"},
        {"PT59.9996S", FormatClass::time, false, "00:01:00"},
        {"PT36H", FormatClass::elapsed, false, "36:00:00"},
        {"P1DT2H0M0S", FormatClass::elapsed, false, "26:00:00"},
        {"P2D", FormatClass::date, false, "1900-01-02"},
        {"P2D", FormatClass::date, true, "1904-01-03"},
        {"PT0H11M0.000S", FormatClass::date_time, false, "1899-12-31 00:11:00"},
        {"PT0H11M0.000S", FormatClass::date_time, true, "1904-01-01 00:11:00"},
        {"PT6H", FormatClass::general, false, "0.25"},
        {"PT0,5S", FormatClass::time, false, "00:00:00.500"},
        // no duration of days and times
        {"P", FormatClass::time, false, nullptr},
        {"PT", FormatClass::time, false, nullptr},
        {"P1Y", FormatClass::time, false, nullptr},
        {"P1M", FormatClass::time, false, nullptr},
        {"P1W", FormatClass::time, false, nullptr},
        {"-PT1H", FormatClass::time, false, nullptr},
        {"PT1M2H", FormatClass::time, false, nullptr},
        {"PT1.5H", FormatClass::time, false, nullptr},
        {"PT1S2M", FormatClass::time, false, nullptr},
        {"PT1.S", FormatClass::time, false, nullptr},
        {"PT1H ", FormatClass::time, false, nullptr},
        {"T1H", FormatClass::time, false, nullptr},
        {"PT1234567890H", FormatClass::time, false, nullptr},
        {"2024-03-05", FormatClass::time, false, nullptr},
    };
    for (const auto& c : cases) {
        std::string out = "x";
        const bool ok = workbook::append_iso8601_duration(out, c.iso, c.format, c.date1904);
        if (c.expected == nullptr) {
            EXPECT_FALSE(ok) << c.iso;
            EXPECT_EQ(out, "x") << c.iso;
        } else {
            EXPECT_TRUE(ok) << c.iso;
            EXPECT_EQ(out, std::string("x") + c.expected) << c.iso << " class " << static_cast<int>(c.format);
        }
    }
}

// error_text maps each listed code to its text; 0x99, which is not among them, falls back to #N/A.
TEST(core_CellText, BooleansAndErrorValues) {
    std::string out;
    workbook::append_bool(out, true);
    out += ',';
    workbook::append_bool(out, false);
    EXPECT_EQ(out, "TRUE,FALSE");

    const std::vector<std::pair<std::uint8_t, const char*>> errors = {
        {0x00, "#NULL!"}, {0x07, "#DIV/0!"}, {0x0F, "#VALUE!"},       {0x17, "#REF!"}, {0x1D, "#NAME?"},
        {0x24, "#NUM!"},  {0x2A, "#N/A"},    {0x2B, "#GETTING_DATA"}, {0x99, "#N/A"},
    };
    for (const auto& [code, text] : errors) {
        EXPECT_EQ(workbook::error_text(code), text) << "code " << int{code};
    }
}

// A high surrogate followed by a low one becomes one four-byte sequence. A surrogate without its
// partner becomes the replacement on its own, and the next unit is then read afresh, so D800 D800
// DC00 gives one replacement and then the pair. NUL is kept as a byte and does not end the text.
TEST(core_CellText, Utf16BecomesValidUtf8WithLoneSurrogatesReplaced) {
    const std::string replacement = "\xEF\xBF\xBD";
    struct Case {
        std::u16string units;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {u"", ""},
        {u"A中", "A\xE4\xB8\xAD"},
        {std::u16string{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
        {std::u16string{0x41, 0xD800}, "A" + replacement},
        {std::u16string{0xDC00, 0x41}, replacement + "A"},
        {std::u16string{0xD83D, 0x41}, replacement + "A"},
        {std::u16string{0xDC00, 0xD800}, replacement + replacement},
        {std::u16string{0xD800, 0xD800, 0xDC00}, replacement + "\xF0\x90\x80\x80"},
        {std::u16string{0x7F, 0x80, 0x7FF, 0x800, 0xFFFF}, "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
        {std::u16string(1, u'\0'), std::string(1, '\0')},
    };
    for (const auto& c : cases) {
        std::string out;
        workbook::append_utf16(out, c.units);
        EXPECT_EQ(out, c.expected);
    }

    std::string out;
    // 0x10FFFF, the last code point, takes four bytes; 0x110000, beyond the range, and the
    // surrogate 0xDFFF each become the replacement.
    workbook::append_code_point(out, 0x10FFFF);
    workbook::append_code_point(out, 0x110000);
    workbook::append_code_point(out, 0xDFFF);
    EXPECT_EQ(out, "\xF4\x8F\xBF\xBF" + replacement + replacement);
}

}  // namespace

// Byte order marks, validity, charset labels and decoding of the encodings that
// web pages and text files named .xls arrive in.
#include "workbook/text_decoding.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/process.hpp"

namespace {

using workbook::TextEncoding;

// detect_bom returns an empty optional when there is no mark, otherwise the encoding and how many
// bytes the mark takes.
TEST(text_decoding, ByteOrderMarks) {
    // The literal is split because a hex escape would swallow a following hex digit such as a.
    EXPECT_EQ(workbook::detect_bom("\xEF\xBB\xBF"
                                   "a")
                  ->encoding,
              TextEncoding::utf8);
    EXPECT_EQ(workbook::detect_bom("\xEF\xBB\xBF"
                                   "a")
                  ->length,
              3U);
    EXPECT_EQ(workbook::detect_bom("\xFF\xFE"
                                   "a")
                  ->encoding,
              TextEncoding::utf16le);
    EXPECT_EQ(workbook::detect_bom("\xFE\xFF"
                                   "a")
                  ->encoding,
              TextEncoding::utf16be);
    // A mark with nothing after it is still found, with its full length.
    EXPECT_EQ(workbook::detect_bom("\xFE\xFF")->length, 2U);
    // Only two bytes of the three-byte UTF-8 mark do not count as a mark.
    EXPECT_FALSE(
        workbook::detect_bom("\xEF\xBB"
                             "a"));
    EXPECT_FALSE(workbook::detect_bom("abc"));
}

struct ValidityCase {
    const char* name;
    std::string bytes;
    bool utf8;
    bool gb18030;
};

// The two checks are independent, so one input may pass either, both or neither; cut_utf8 fails as
// UTF-8 but passes as GB18030.
TEST(text_decoding, ValidityOfUtf8AndGb18030) {
    const ValidityCase cases[] = {
        {"ascii", "a,b\r\n", true, true},
        {"chinese_utf8_has_gbk_shape_too", "\xE4\xB8\xAD\xE6\x96\x87", true, true},
        {"gbk_pair", "\xD6\xD0\xCE\xC4", false, true},
        {"gb18030_four_bytes", "\x81\x30\x81\x30", false, true},
        {"four_byte_emoji_utf8", "\xF0\x9F\x98\x80", true, true},
        {"overlong_slash_is_a_gbk_pair", "\xC0\xAF", false, true},
        {"utf8_surrogate", "\xED\xA0\x80", false, false},
        {"past_10ffff", "\xF4\x90\x80\x80", false, false},
        {"cut_utf8", "\xE4\xB8", false, true},
        {"cut_gbk", "a\xD6", false, false},
        {"gb_lead_ff", "\xFF\x40", false, false},
        {"gb_single_80", "\x80", false, false},
        {"gb_bad_third_byte", "\x81\x30\x20\x30", false, false},
    };
    for (const ValidityCase& c : cases) {
        // Each case is checked by both validators, and the case name is printed on failure.
        EXPECT_EQ(workbook::is_valid_utf8(c.bytes), c.utf8) << c.name;
        EXPECT_EQ(workbook::is_valid_gb18030(c.bytes), c.gb18030) << c.name;
    }
}

TEST(text_decoding, LabelsAsTheEncodingTableNamesThem) {
    // Labels match regardless of case and surrounding spaces; several labels map to one encoding,
    // and unknown or empty labels give no encoding.
    const std::pair<const char*, std::optional<TextEncoding>> cases[] = {
        {"gb2312", TextEncoding::gb18030},
        {"GBK", TextEncoding::gb18030},
        {"x-gbk", TextEncoding::gb18030},
        {" GB18030 ", TextEncoding::gb18030},
        {"big5", TextEncoding::big5},
        {"UTF-8", TextEncoding::utf8},
        {"utf8", TextEncoding::utf8},
        {"utf-16", TextEncoding::utf16le},
        {"utf-16be", TextEncoding::utf16be},
        {"windows-1252", TextEncoding::windows1252},
        {"ISO-8859-1", TextEncoding::windows1252},
        {"Shift_JIS", TextEncoding::shift_jis},
        {"koi8-r", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [label, expected] : cases) {
        EXPECT_EQ(workbook::encoding_for_label(label), expected) << label;
    }
}

struct DecodeCase {
    const char* name;
    std::string bytes;
    TextEncoding encoding;
    std::string utf8;
};

// Each case is decoded by both the lenient and the strict decoder, which must agree on input that
// has no invalid sequence.
TEST(text_decoding, DecodesThroughTheCodePages) {
    const DecodeCase cases[] = {
        {"gbk", "\xD5\xCB\xBA\xC5", TextEncoding::gb18030, "账号"},
        {"big5", "\xA4\xA4\xA4\xE5", TextEncoding::big5, "中文"},
        {"windows1252_euro", "\x80 caf\xE9", TextEncoding::windows1252, "€ café"},
        {"shift_jis", "\x93\xFA\x96\x7B", TextEncoding::shift_jis, "日本"},
        {"utf16le_pair", std::string("\x3D\xD8\x00\xDE", 4), TextEncoding::utf16le, "\xF0\x9F\x98\x80"},
        {"utf16be", std::string("\x4E\x2D\x00\x41", 4), TextEncoding::utf16be, "中A"},
        {"utf8", "\xE4\xB8\xAD", TextEncoding::utf8, "中"},
    };
    for (const DecodeCase& c : cases) {
        EXPECT_EQ(workbook::decode_text(c.bytes, c.encoding), c.utf8) << c.name;
        // decode_text_strictly returns an optional, compared here against the plain expected
        // string.
        EXPECT_EQ(workbook::decode_text_strictly(c.bytes, c.encoding), c.utf8) << c.name;
    }

    // Four-byte sequences need GB18030's own table, which Wine lacks (GBK stands in there).
    if (test_support::under_wine()) {
        // Skipping here keeps the results of the cases above and marks only the rest as skipped.
        GTEST_SKIP() << "Wine has no code page 54936";
    }
    // Four-byte GB18030 sequences are checked apart so the skip above can leave them out.
    const DecodeCase four_bytes[] = {
        {"gb18030_four_bytes", "\x81\x30\x81\x30", TextEncoding::gb18030, "\xC2\x80"},
        {"gb18030_outside_the_bmp", "\x95\x32\x82\x36", TextEncoding::gb18030, "\xF0\xA0\x80\x80"},
    };
    for (const DecodeCase& c : four_bytes) {
        EXPECT_EQ(workbook::decode_text(c.bytes, c.encoding), c.utf8) << c.name;
        EXPECT_EQ(workbook::decode_text_strictly(c.bytes, c.encoding), c.utf8) << c.name;
    }
}

// The lenient decoder puts U+FFFD in place of each bad sequence; the strict one returns no text at
// all.
TEST(text_decoding, InvalidSequencesShowAsReplacementOrFailStrictly) {
    const DecodeCase cases[] = {
        {"lone_high_surrogate", std::string("\x00\xD8\x41\x00", 4), TextEncoding::utf16le,
         "\xEF\xBF\xBD"
         "A"},
        {"odd_last_byte", std::string("\x41\x00\x42", 3), TextEncoding::utf16le, "A\xEF\xBF\xBD"},
        {"bad_utf8",
         "a\xFF"
         "b",
         TextEncoding::utf8,
         "a\xEF\xBF\xBD"
         "b"},
    };
    for (const DecodeCase& c : cases) {
        EXPECT_EQ(workbook::decode_text(c.bytes, c.encoding), c.utf8) << c.name;
        EXPECT_FALSE(workbook::decode_text_strictly(c.bytes, c.encoding)) << c.name;
    }
    // Decoded strictly as GB18030, a lead byte at the end with no second byte fails.
    EXPECT_FALSE(workbook::decode_text_strictly("a\xD6", TextEncoding::gb18030));
}

}  // namespace

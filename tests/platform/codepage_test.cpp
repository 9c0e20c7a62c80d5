// The Mac code pages of one or two bytes a character, as Windows' tables of them
// say: where they differ from their Windows kin, ordinary text, and bytes that are
// cut or form no pair.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/codepage_tables.hpp"
#include "platform/platform.hpp"

namespace {

using namespace std::string_view_literals;

// One case: a code page number, the input bytes, and the expected decoded text.
struct DecodeCase {
    const char* what;
    int codepage;
    std::string_view bytes;
    std::string_view expected;
};

TEST(platform_codepage, MacDoubleByteCodePagesDecodeAsTheirOwnTables) {
    // In the undefined-pair cases the byte after the lead is consumed with it, so only the byte
    // after that reaches the output. A zero byte after a lead is not consumed: the lead gives the
    // default character and the zero byte follows it. Those cases use sv literals so both strings
    // keep the zero byte. The default character differs between code pages.
    const std::vector<DecodeCase> cases{
        // Japanese
        {"kanji", 10001, "\x93\xfa\x96\x7b", "\u65E5\u672C"},
        {"hiragana", 10001, "\x82\xa0", "\u3042"},
        {"half-width katakana", 10001, "\xb1", "\uFF71"},
        {"single bytes of the Mac", 10001, "\xfd\xfe\xff\xa0", "\u00A9\u2122\u2026\u00A0"},
        {"circled digit that Shift-JIS lacks", 10001, "\x85\x40", "\u2460"},
        {"row that Shift-JIS lacks", 10001, "\x88\x40", "\u222E"},
        {"undefined pair", 10001, "\x88?a", "\u30FBa"},
        {"lead byte without any pair", 10001, "\xeb\x40", "\u30FB"},
        {"lead byte at the end", 10001, "a\x88", "a\u30FB"},
        {"lead byte before a zero byte", 10001, "\x88\0a"sv, "\u30FB\0a"sv},
        // Traditional Chinese
        {"hanzi", 10002, "\xa4\xa4\xa4\xe5", "\u4E2D\u6587"},
        {"single bytes of the Mac", 10002, "\xfd\xfe\xff\x80", "\u00A9\u2122\u2026\u0080"},
        {"private row", 10002, "\x81\x40", "\uE000"},
        {"undefined pair takes the space", 10002, "\xb0 a", "?a"},
        {"lead byte at the end", 10002, "\xa4", "?"},
        {"lead byte before a zero byte", 10002, "\xa4\0"sv, "?\0"sv},
        // Korean
        {"hangul", 10003, "\xc7\xd1\xb1\xb9", "\uD55C\uAD6D"},
        {"syllable unlike the Windows kin", 10003, "\xb4\xd3", "\uB2D6"},
        {"single bytes where the Windows kin has lead bytes", 10003, "\x81\xa0\xfe", "\u0081\uF8E6\uF8EA"},
        {"undefined pair", 10003, "\xb0\x41", "?"},
        {"lead byte at the end", 10003, "\xb0\xa1\xb0", "\uAC00?"},
        // Simplified Chinese
        {"hanzi", 10008, "\xd6\xd0\xce\xc4", "\u4E2D\u6587"},
        {"ideographic space", 10008, "\xa1\xa1", "\u3000"},
        {"punctuation unlike the Windows kin", 10008, "\xa1\xa4\xa1\xaa\xa1\xac", "\u30FB\u2015\u2225"},
        {"single bytes of the Mac", 10008, "\x80\x81\xff", "\u0080\uF8D8\uF8FF"},
        {"undefined pair", 10008, "\xb0\x41", "?"},
        {"lead byte at the end", 10008, "\xb0\xa1\xb0", "\u554A?"},
    };
    for (const DecodeCase& c : cases) {
        // Case names repeat across code pages, so the trace shows both the code page and the case
        // name.
        SCOPED_TRACE(testing::Message() << c.codepage << ": " << c.what);
        EXPECT_TRUE(platform::can_decode_codepage(c.codepage));
        EXPECT_EQ(platform::decode_codepage(c.codepage, c.bytes), std::string(c.expected));
    }
}

// One lead byte, 0x81, with pairs for the trail bytes 0x41 to 0x43; 0x82 leads to no pair.
platform::DoubleByteTable small_table() {
    static constexpr std::array<char16_t, 3> pairs{u'\u7532', u'\u4E59', u'\u4E19'};
    platform::DoubleByteTable table{};
    // Every single byte maps to itself, so bytes around a pair, like 'a' and 'z' below, pass
    // through unchanged.
    for (std::size_t byte = 0; byte < table.single.size(); ++byte) {
        table.single.at(byte) = static_cast<char16_t>(byte);
    }
    // Lead 0x81 covers trail bytes 0x41 to 0x43, in the order of pairs; "\x81\x42" gives the
    // second entry.
    table.leads[0x81] = {true, 0x41, 3, 0};
    // The third field is zero, as it is for the three trail bytes of 0x81, so any pair under 0x82
    // gives default_char.
    table.leads[0x82] = {true, 0, 0, 3};
    table.pairs = pairs;
    table.default_char = u'\u30FB';
    return table;
}

struct SmallTableCase {
    const char* what;
    std::string_view bytes;
    std::string_view expected;
};

TEST(platform_codepage, DoubleByteTableReadsOnlyItsRunOfTrailBytes) {
    const platform::DoubleByteTable table = small_table();
    // Any byte after a lead is consumed as its trail byte, even a control character or another
    // lead byte; a trail outside the run gives default_char. A zero byte is not consumed, and a
    // lead with no byte after it gives default_char alone.
    const std::vector<SmallTableCase> cases{
        {"first of the run", "\x81\x41", "\u7532"},
        {"last of the run", "\x81\x43", "\u4E19"},
        {"just before the run", "\x81\x40", "\u30FB"},
        {"just after the run", "\x81\x44", "\u30FB"},
        {"highest trail byte", "\x81\xff", "\u30FB"},
        {"a control character is a trail byte too", "\x81\x01z", "\u30FBz"},
        {"a lead byte is a trail byte too", "\x81\x81z", "\u30FBz"},
        {"lead byte without pairs", "\x82\x41", "\u30FB"},
        {"lead byte at the end", "A\x81", "A\u30FB"},
        {"lead byte before a zero byte", "\x81\0B"sv, "\u30FB\0B"sv},
        {"single bytes around a pair", "a\x81\x42z", "a\u4E59z"},
    };
    for (const SmallTableCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Decodes through the table itself, with no code page number involved.
        EXPECT_EQ(platform::decode_double_byte(table, c.bytes), std::string(c.expected));
    }
}

}  // namespace

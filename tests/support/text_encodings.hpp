// Test texts in the encodings that files named .xls arrive in, made from UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.hpp"

namespace test_support {

// UTF-8 (valid) as UTF-16 with a byte order mark.
inline std::string utf16_with_bom(std::string_view utf8, bool big_endian = false) {
    // FF FE marks little-endian and FE FF big-endian, matching the byte order put writes each unit
    // in.
    std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
    const auto put = [&](unsigned unit) {
        const char high = static_cast<char>(unit >> 8U);
        const char low = static_cast<char>(unit & 0xFFU);
        out += big_endian ? high : low;
        out += big_endian ? low : high;
    };
    for (std::size_t at = 0; at < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[at]);
        // Leading bytes below 0x80, 0xE0 and 0xF0 start sequences of 1, 2 and 3 bytes; anything
        // higher starts 4.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // For length 2 the mask is 0x7F >> 2 = 0x1F, for 3 it is 0x0F, and for 4 it is 0x07.
        unsigned point = length == 1 ? lead : lead & (0x7FU >> length);
        for (std::size_t i = 1; i < length; ++i) {
            point = (point << 6U) | (static_cast<unsigned char>(utf8[at + i]) & 0x3FU);
        }
        // For example, U+1F600 less 0x10000 is 0xF600, which gives the surrogates D83D and DE00.
        if (point >= 0x10000) {
            put(0xD800 + ((point - 0x10000) >> 10U));
            put(0xDC00 + ((point - 0x10000) & 0x3FFU));
        } else {
            put(point);
        }
        at += length;
    }
    return out;
}

inline std::string gb18030(std::string_view utf8) {
    return platform::encode_gb18030(utf8);
}

}  // namespace test_support

// UTF-8 as every part of the program reads it: the one decoder of a sequence.
#pragma once

#include <cstddef>
#include <string_view>

namespace workbook {

struct Utf8Sequence {
    std::size_t length = 0;  // 0: no valid sequence starts here
    char32_t value = 0;
};

// The valid UTF-8 sequence at the start of `text`: no overlong forms, no
// surrogates, nothing past U+10FFFF. Length 0 when there is none, a sequence cut
// short by the end of `text` among them.
constexpr Utf8Sequence decode_utf8(std::string_view text) noexcept {
    if (text.empty()) {
        return {};
    }
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned lead = byte(0);
    if (lead < 0x80U) {
        return {1, lead};
    }
    std::size_t length = 0;
    char32_t value = 0;
    unsigned low = 0x80;
    unsigned high = 0xBF;
    if (lead >= 0xC2U && lead <= 0xDFU) {
        length = 2;
        value = lead & 0x1FU;
    } else if (lead >= 0xE0U && lead <= 0xEFU) {
        length = 3;
        value = lead & 0x0FU;
        low = lead == 0xE0U ? 0xA0U : 0x80U;   // no overlong forms
        high = lead == 0xEDU ? 0x9FU : 0xBFU;  // no surrogates
    } else if (lead >= 0xF0U && lead <= 0xF4U) {
        length = 4;
        value = lead & 0x07U;
        low = lead == 0xF0U ? 0x90U : 0x80U;
        high = lead == 0xF4U ? 0x8FU : 0xBFU;  // nothing past U+10FFFF
    } else {
        return {};
    }
    if (text.size() < length || byte(1) < low || byte(1) > high) {
        return {};
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0U) != 0x80U) {
            return {};
        }
        value = (value << 6U) | (byte(i) & 0x3FU);
    }
    return {length, value};
}

}  // namespace workbook

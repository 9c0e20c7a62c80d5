#include "workbook/xlsx/tokens/xml_lexer.hpp"

namespace workbook::xlsx::lexer {

namespace {

bool is_xml_char(char32_t c) noexcept {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

}  // namespace

const char* skip_utf8_slow(const char* p, const char* end) {
    const auto byte = [&](std::ptrdiff_t i) { return static_cast<unsigned char>(p[i]); };
    const auto continuation = [&](std::ptrdiff_t i) { return (byte(i) & 0xC0U) == 0x80U; };
    const unsigned lead = byte(0);
    std::ptrdiff_t length = 0;
    unsigned low = 0x80;
    unsigned high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        unhandled();
    }
    if (end - p < length) {
        for (std::ptrdiff_t i = 1; i < end - p; ++i) {
            if (!continuation(i)) {
                unhandled();
            }
        }
        return nullptr;
    }
    if (byte(1) < low || byte(1) > high) {
        unhandled();
    }
    for (std::ptrdiff_t i = 2; i < length; ++i) {
        if (!continuation(i)) {
            unhandled();
        }
    }
    if (lead == 0xEF && byte(1) == 0xBF && (byte(2) == 0xBE || byte(2) == 0xBF)) {
        unhandled();  // U+FFFE and U+FFFF are no XML characters
    }
    return p + length;
}

const char* scan_reference(const char* p, const char* end, char32_t& value) {
    const char* q = p + 1;
    if (q < end && *q == '#') {
        ++q;
        const bool hex = q < end && *q == 'x';
        if (hex) {
            ++q;
        }
        const char* digits = q;
        char32_t code = 0;
        for (; q < end && *q != ';'; ++q) {
            int digit = 0;
            if (*q >= '0' && *q <= '9') {
                digit = *q - '0';
            } else if (hex && *q >= 'a' && *q <= 'f') {
                digit = *q - 'a' + 10;
            } else if (hex && *q >= 'A' && *q <= 'F') {
                digit = *q - 'A' + 10;
            } else {
                unhandled();
            }
            code = code * (hex ? 16 : 10) + static_cast<char32_t>(digit);
            if (code > 0x10FFFF) {
                unhandled();
            }
        }
        if (q == end) {
            return nullptr;
        }
        if (q == digits || !is_xml_char(code)) {
            unhandled();
        }
        value = code;
        return q + 1;
    }
    const char* name = q;
    while (q < end && *q != ';') {
        if (q - name > 4) {
            unhandled();
        }
        ++q;
    }
    if (q == end) {
        return nullptr;
    }
    const std::string_view entity(name, static_cast<std::size_t>(q - name));
    if (entity == "amp") {
        value = '&';
    } else if (entity == "lt") {
        value = '<';
    } else if (entity == "gt") {
        value = '>';
    } else if (entity == "quot") {
        value = '"';
    } else if (entity == "apos") {
        value = '\'';
    } else {
        unhandled();
    }
    return q + 1;
}

}  // namespace workbook::xlsx::lexer

/*
 * Holds the two slower checks of the fast scanner's bytes: a UTF-8 sequence that the header's
 * quick three-byte path does not take, and a reference after '&'. Each returns the byte after what
 * it read, nullptr when the data ends inside it so the caller reads more and tries again from the
 * same byte, or throws through unhandled at what the XML parser must judge.
 */
#include "workbook/xlsx/tokens/xml_lexer.hpp"

#include <algorithm>

#include "workbook/utf8.hpp"

namespace workbook::xlsx::lexer {

namespace {

// The XML Char ranges, which leave out the surrogates, U+FFFE and U+FFFF; a character reference
// must name one of these.
bool is_xml_char(char32_t c) noexcept {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

}  // namespace

const char* skip_utf8_slow(const char* p, const char* end) {
    constexpr std::ptrdiff_t longest = 4;
    const auto available = std::min(end - p, longest);
    const Utf8Sequence sequence = decode_utf8(std::string_view(p, static_cast<std::size_t>(available)));
    if (sequence.length == 0) {
        // Cut short by the end of the data: judged once more bytes are in.
        const auto lead = static_cast<unsigned char>(*p);
        // The length the lead byte promises: 0xE4 gives 3, so with two bytes left and the second a
        // continuation byte, the sequence may still complete.
        const std::ptrdiff_t length = lead >= 0xF0U ? 4 : lead >= 0xE0U ? 3 : 2;
        // Only leads 0xC2 to 0xF4 can begin a valid sequence; any other refused byte stays wrong
        // however many bytes follow.
        if (available < length && lead >= 0xC2U && lead <= 0xF4U) {
            for (std::ptrdiff_t i = 1; i < available; ++i) {
                if ((static_cast<unsigned char>(p[i]) & 0xC0U) != 0x80U) {
                    unhandled(xml::LeftReason::text);
                }
            }
            return nullptr;
        }
        unhandled(xml::LeftReason::text);
    }
    if (sequence.value == 0xFFFE || sequence.value == 0xFFFF) {
        unhandled(xml::LeftReason::text);  // U+FFFE and U+FFFF are no XML characters
    }
    return p + sequence.length;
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
                unhandled(xml::LeftReason::text);
            }
            code = code * (hex ? 16 : 10) + static_cast<char32_t>(digit);
            // Checked after each digit, so the value cannot overflow; "&#x41;" gives 4 × 16 + 1 =
            // 65.
            if (code > 0x10FFFF) {
                unhandled(xml::LeftReason::text);
            }
        }
        if (q == end) {
            return nullptr;
        }
        if (q == digits || !is_xml_char(code)) {
            unhandled(xml::LeftReason::text);
        }
        value = code;
        return q + 1;
    }
    const char* name = q;
    while (q < end && *q != ';') {
        // The longest predefined names, quot and apos, have four letters: a fifth without ';' is
        // refused at once, so only a name that could still be one of the five waits for more data.
        if (q - name > 4) {
            unhandled(xml::LeftReason::text);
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
        unhandled(xml::LeftReason::text);
    }
    return q + 1;
}

}  // namespace workbook::xlsx::lexer

// The bytes of XML as the fast scanner sees them: classes of bytes in text and
// attribute values, ASCII names, UTF-8 sequences and references, each checked
// as strictly as the XML parser checks it. Whatever is not handled here throws
// LeftToParser (see read_again.hpp).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "workbook/xml/read_again.hpp"

namespace workbook::xlsx::lexer {

[[noreturn]] inline void unhandled(xml::LeftReason reason) {
    throw xml::LeftToParser{reason};
}

// Byte classes of character data and attribute values.
enum Class : std::uint8_t {
    plain = 0,
    markup,     // '<'
    reference,  // '&'
    bracket,    // ']', which may end "]]>"
    line,       // '\r', and in attribute values '\t' and '\n'
    forbidden,  // a control character
    multibyte,  // a UTF-8 lead or continuation byte
};

constexpr std::array<Class, 256> make_classes(bool attribute) {
    std::array<Class, 256> table{};
    for (int c = 0; c < 0x20; ++c) {
        table[c] = forbidden;
    }
    table['\t'] = attribute ? line : plain;
    table['\n'] = attribute ? line : plain;
    table['\r'] = line;
    table['<'] = markup;
    table['&'] = reference;
    table[']'] = attribute ? plain : bracket;
    for (int c = 0x80; c < 0x100; ++c) {
        table[c] = multibyte;
    }
    return table;
}

inline constexpr std::array<Class, 256> text_classes = make_classes(false);
inline constexpr std::array<Class, 256> attribute_classes = make_classes(true);

inline Class text_class(char c) noexcept {
    return text_classes[static_cast<unsigned char>(c)];
}
inline Class attribute_class(char c) noexcept {
    return attribute_classes[static_cast<unsigned char>(c)];
}

inline bool is_space(char c) noexcept {
    return c == ' ' || c == '\n' || c == '\t' || c == '\r';
}

// ASCII name characters: 1 for those that may start a name, 2 for the others.
constexpr std::array<std::uint8_t, 256> make_name_classes() {
    std::array<std::uint8_t, 256> table{};
    for (int c = 'a'; c <= 'z'; ++c) {
        table[c] = 1;
    }
    for (int c = 'A'; c <= 'Z'; ++c) {
        table[c] = 1;
    }
    table['_'] = 1;
    table[':'] = 1;
    for (int c = '0'; c <= '9'; ++c) {
        table[c] = 2;
    }
    table['-'] = 2;
    table['.'] = 2;
    return table;
}

inline constexpr std::array<std::uint8_t, 256> name_classes = make_name_classes();

inline bool is_name_start(char c) noexcept {
    return name_classes[static_cast<unsigned char>(c)] == 1;
}
inline bool is_name_char(char c) noexcept {
    return name_classes[static_cast<unsigned char>(c)] != 0;
}

inline std::size_t find_colon(std::string_view name) noexcept {
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == ':') {
            return i;
        }
    }
    return std::string_view::npos;
}

// A name at `p`: its end, nullptr at the end of the data.
inline const char* scan_name(const char* p, const char* e) {
    if (p == e) {
        return nullptr;
    }
    if (!is_name_start(*p)) {
        unhandled(xml::LeftReason::name);  // not a name, or a name beyond ASCII
    }
    ++p;
    while (p < e && is_name_char(*p)) {
        ++p;
    }
    if (p < e && static_cast<unsigned char>(*p) >= 0x80) {
        unhandled(xml::LeftReason::name);
    }
    return p == e ? nullptr : p;
}

const char* skip_utf8_slow(const char* p, const char* end);

// One UTF-8 sequence at `p`, whose lead byte is not ASCII: the byte after it, or
// nullptr when the data ends inside it. Overlong forms, surrogates, U+FFFE,
// U+FFFF and values past U+10FFFF are refused, as the XML parser refuses them.
inline const char* skip_utf8(const char* p, const char* end) {
    // Most of them: three bytes, E1..EC and two continuation bytes (CJK among them).
    const auto lead = static_cast<unsigned char>(*p);
    if (lead >= 0xE1 && lead <= 0xEC && end - p >= 3 && (static_cast<unsigned char>(p[1]) & 0xC0U) == 0x80U &&
        (static_cast<unsigned char>(p[2]) & 0xC0U) == 0x80U) {
        return p + 3;
    }
    return skip_utf8_slow(p, end);
}

// The reference after an '&' at `p`: the byte after its ';', or nullptr when the
// data ends inside it. Only the five predefined entities and character
// references to XML characters exist in a part without a DTD.
const char* scan_reference(const char* p, const char* end, char32_t& value);

}  // namespace workbook::xlsx::lexer

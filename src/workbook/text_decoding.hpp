// The encodings that web pages and text files named .xls arrive in, told by
// their byte order mark or their label, and decoded to UTF-8 through the
// platform's code pages, so that Windows and Linux give the same text.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace workbook {

enum class TextEncoding {
    utf8,
    utf16le,
    utf16be,
    gb18030,  // also what gb2312 and gbk are read as: it is their superset
    big5,     // as code page 950
    windows1252,
    shift_jis,  // as code page 932
};

struct ByteOrderMark {
    TextEncoding encoding;
    std::size_t length;  // bytes of the mark
};

// The encoding that a UTF-8 or UTF-16 byte order mark at the start declares.
std::optional<ByteOrderMark> detect_bom(std::string_view bytes) noexcept;

// Strict UTF-8: no overlong forms, surrogates or values past U+10FFFF.
bool is_valid_utf8(std::string_view bytes) noexcept;

// Whether every byte sequence has the shape of a GB18030 character (one, two or four bytes).
bool is_valid_gb18030(std::string_view bytes) noexcept;

// The encoding a charset label names (ASCII case and surrounding whitespace
// ignored), for the labels these files use; nothing for any other.
std::optional<TextEncoding> encoding_for_label(std::string_view label);

// A short name for messages: "UTF-8", "GB18030", ...
std::string_view encoding_name(TextEncoding encoding) noexcept;

// The bytes (without a byte order mark) as UTF-8; a sequence that does not
// decode becomes U+FFFD, as a browser shows it.
std::string decode_text(std::string_view bytes, TextEncoding encoding);

// The bytes as UTF-8, or nothing when any sequence is not valid in the encoding
// (a UTF-16 text's lone surrogate or odd last byte, bytes that are no GB18030
// character, invalid UTF-8).
std::optional<std::string> decode_text_strictly(std::string_view bytes, TextEncoding encoding);

}  // namespace workbook

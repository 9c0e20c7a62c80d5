/*
 * Works out a text's encoding from its byte order mark or charset label, checks bytes as UTF-8 or
 * as the shape of GB18030, and decodes them to UTF-8. UTF-8 and UTF-16 are handled here by
 * utf8_sequence and decode_utf16. The other encodings go to the platform's conversion, under the
 * code page number that codepage_of gives. decode_text returns a string in every case, with U+FFFD
 * where UTF-8 or UTF-16 bytes do not decode. decode_text_strictly returns nothing when one of the
 * checks it makes fails.
 */
#include "workbook/text_decoding.hpp"

#include <array>
#include <utility>

#include "platform/platform.hpp"

namespace workbook {

namespace {

// Put in place of each sequence that does not decode.
constexpr std::string_view replacement = "\xEF\xBF\xBD";  // U+FFFD

// Goes through unsigned char, so that bytes from 0x80 up compare as 128 to 255 and not as negative
// values.
unsigned byte_at(std::string_view bytes, std::size_t at) noexcept {
    return static_cast<unsigned char>(bytes[at]);
}

// The length of the valid UTF-8 sequence at `at`, or 0.
std::size_t utf8_sequence(std::string_view bytes, std::size_t at) noexcept {
    const unsigned lead = byte_at(bytes, at);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    // Only the second byte's range depends on the lead. After 0xE0 it must be at least 0xA0, and
    // after 0xF0 at least 0x90, which rules out overlong forms. After 0xED it stops at 0x9F, which
    // rules out surrogates, and after 0xF4 it stops at 0x8F, which rules out values past U+10FFFF.
    // The leads 0x80 to 0xC1 and 0xF5 up start no valid sequence.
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
        return 0;
    }
    // Callers pass at < bytes.size(), so the subtraction does not wrap. A sequence cut off by the
    // end is invalid: a lone 0xC3 as the last byte leaves 1 byte where 2 are needed, and gives 0.
    if (bytes.size() - at < length) {
        return 0;
    }
    const unsigned second = byte_at(bytes, at + 1);
    if (second < low || second > high) {
        return 0;
    }
    // The third and fourth bytes need only be continuation bytes, 0x80 to 0xBF.
    for (std::size_t i = 2; i < length; ++i) {
        const unsigned next = byte_at(bytes, at + i);
        if (next < 0x80 || next > 0xBF) {
            return 0;
        }
    }
    return length;
}

// Writes one to four bytes by the size of the point; decode_utf16 passes only non-surrogate units
// or the values of surrogate pairs, all at most U+10FFFF.
void append_code_point(std::string& out, char32_t point) {
    if (point < 0x80) {
        out += static_cast<char>(point);
    } else if (point < 0x800) {
        out += static_cast<char>(0xC0 | (point >> 6U));
        out += static_cast<char>(0x80 | (point & 0x3FU));
    } else if (point < 0x10000) {
        out += static_cast<char>(0xE0 | (point >> 12U));
        out += static_cast<char>(0x80 | ((point >> 6U) & 0x3FU));
        out += static_cast<char>(0x80 | (point & 0x3FU));
    } else {
        out += static_cast<char>(0xF0 | (point >> 18U));
        out += static_cast<char>(0x80 | ((point >> 12U) & 0x3FU));
        out += static_cast<char>(0x80 | ((point >> 6U) & 0x3FU));
        out += static_cast<char>(0x80 | (point & 0x3FU));
    }
}

// UTF-16 to UTF-8; nothing when `strict` and a surrogate is unpaired or a byte is left over.
std::optional<std::string> decode_utf16(std::string_view bytes, bool big_endian, bool strict) {
    // Reads the 16-bit unit at `at` in the byte order asked for; the loop keeps at + 1 inside the
    // bytes.
    const auto unit_at = [&](std::size_t at) {
        const unsigned first = byte_at(bytes, at);
        const unsigned second = byte_at(bytes, at + 1);
        return static_cast<char32_t>(big_endian ? (first << 8U) | second : first | (second << 8U));
    };
    std::string out;
    // A unit of two bytes becomes at most three UTF-8 bytes, and a pair of four bytes becomes
    // four, so this is enough unless an odd last byte adds its replacement.
    out.reserve(bytes.size() + bytes.size() / 2);
    std::size_t at = 0;
    for (; at + 1 < bytes.size(); at += 2) {
        const char32_t unit = unit_at(at);
        // A high surrogate pairs only when a whole unit follows it: D83D then DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600, written as four bytes.
        if (unit >= 0xD800 && unit <= 0xDBFF && at + 3 < bytes.size()) {
            const char32_t next = unit_at(at + 2);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                append_code_point(out, 0x10000 + ((unit - 0xD800) << 10U) + (next - 0xDC00));
                at += 2;
                continue;
            }
        }
        // A high surrogate without its low one, or a low surrogate on its own.
        if (unit >= 0xD800 && unit <= 0xDFFF) {
            if (strict) {
                return std::nullopt;
            }
            out += replacement;
            continue;
        }
        append_code_point(out, unit);
    }
    // An odd byte count leaves one byte that makes no unit.
    if (at < bytes.size()) {
        if (strict) {
            return std::nullopt;
        }
        out += replacement;
    }
    return out;
}

std::string replace_invalid_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t length = utf8_sequence(bytes, at);
        if (length == 0) {
            out += replacement;
            ++at;
        } else {
            out.append(bytes.substr(at, length));
            at += length;
        }
    }
    return out;
}

int codepage_of(TextEncoding encoding) noexcept {
    switch (encoding) {
    case TextEncoding::gb18030: return 54936;
    case TextEncoding::big5: return 950;
    case TextEncoding::windows1252: return 1252;
    case TextEncoding::shift_jis: return 932;
    default: return 65001;
    }
}

std::string ascii_lower_trimmed(std::string_view text) {
    // A label of only whitespace gives an empty string, which matches no label.
    const std::size_t first = text.find_first_not_of(" \t\r\n\f");
    if (first == std::string_view::npos) {
        return {};
    }
    // find_last_not_of cannot give npos here, since a non-space was found; "  UTF-8\r\n" becomes
    // "utf-8".
    text = text.substr(first, text.find_last_not_of(" \t\r\n\f") - first + 1);
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

}  // namespace

// The UTF-8 mark is tried first. The returned length lets the caller skip the mark before
// decoding.
std::optional<ByteOrderMark> detect_bom(std::string_view bytes) noexcept {
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        return ByteOrderMark{TextEncoding::utf8, 3};
    }
    if (bytes.starts_with("\xFF\xFE")) {
        return ByteOrderMark{TextEncoding::utf16le, 2};
    }
    if (bytes.starts_with("\xFE\xFF")) {
        return ByteOrderMark{TextEncoding::utf16be, 2};
    }
    return std::nullopt;
}

bool is_valid_utf8(std::string_view bytes) noexcept {
    std::size_t at = 0;
    while (at < bytes.size()) {
        // Runs of ASCII are the common case.
        while (at < bytes.size() && byte_at(bytes, at) < 0x80) {
            ++at;
        }
        if (at == bytes.size()) {
            break;
        }
        // Only a byte from 0x80 up reaches here; utf8_sequence checks the whole sequence, a
        // cut-off one included.
        const std::size_t length = utf8_sequence(bytes, at);
        if (length == 0) {
            return false;
        }
        at += length;
    }
    return true;
}

// Checks shape only. The lead is 0x81 to 0xFE. A second byte of 0x40 to 0x7E or 0x80 to 0xFE makes
// a two-byte sequence. A second byte of 0x30 to 0x39 starts a four-byte one, whose third byte is
// 0x81 to 0xFE and fourth 0x30 to 0x39. "\x81\x30\x81\x30" passes as one four-byte sequence.
bool is_valid_gb18030(std::string_view bytes) noexcept {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const unsigned lead = byte_at(bytes, at);
        if (lead < 0x80) {
            ++at;
            continue;
        }
        // A lead byte with nothing after it fails as well.
        if (lead == 0x80 || lead == 0xFF || at + 1 >= bytes.size()) {
            return false;
        }
        const unsigned second = byte_at(bytes, at + 1);
        if ((second >= 0x40 && second <= 0x7E) || (second >= 0x80 && second <= 0xFE)) {
            at += 2;
            continue;
        }
        if (second < 0x30 || second > 0x39 || at + 3 >= bytes.size()) {
            return false;
        }
        const unsigned third = byte_at(bytes, at + 2);
        const unsigned fourth = byte_at(bytes, at + 3);
        if (third < 0x81 || third > 0xFE || fourth < 0x30 || fourth > 0x39) {
            return false;
        }
        at += 4;
    }
    return true;
}

std::optional<TextEncoding> encoding_for_label(std::string_view label) {
    // The labels of the encoding table that these files are seen with.
    static constexpr std::array<std::pair<std::string_view, TextEncoding>, 33> labels{{
        {"utf-8", TextEncoding::utf8},
        {"utf8", TextEncoding::utf8},
        {"unicode-1-1-utf-8", TextEncoding::utf8},
        {"unicode11utf8", TextEncoding::utf8},
        {"unicode20utf8", TextEncoding::utf8},
        {"x-unicode20utf8", TextEncoding::utf8},
        {"utf-16", TextEncoding::utf16le},
        {"utf-16le", TextEncoding::utf16le},
        {"unicode", TextEncoding::utf16le},
        {"ucs-2", TextEncoding::utf16le},
        {"utf-16be", TextEncoding::utf16be},
        {"unicodefffe", TextEncoding::utf16be},
        {"gb2312", TextEncoding::gb18030},
        {"gbk", TextEncoding::gb18030},
        {"x-gbk", TextEncoding::gb18030},
        {"gb18030", TextEncoding::gb18030},
        {"chinese", TextEncoding::gb18030},
        {"csgb2312", TextEncoding::gb18030},
        {"gb_2312", TextEncoding::gb18030},
        {"gb_2312-80", TextEncoding::gb18030},
        {"iso-ir-58", TextEncoding::gb18030},
        {"cp936", TextEncoding::gb18030},
        {"windows-936", TextEncoding::gb18030},
        {"big5", TextEncoding::big5},
        {"big5-hkscs", TextEncoding::big5},
        {"cn-big5", TextEncoding::big5},
        {"x-x-big5", TextEncoding::big5},
        {"windows-1252", TextEncoding::windows1252},
        {"iso-8859-1", TextEncoding::windows1252},
        {"us-ascii", TextEncoding::windows1252},
        {"latin1", TextEncoding::windows1252},
        {"shift_jis", TextEncoding::shift_jis},
        {"windows-31j", TextEncoding::shift_jis},
    }};
    // Labels are compared after trimming and lowering ASCII, so " GBK " matches "gbk" and gives
    // GB18030.
    const std::string lower = ascii_lower_trimmed(label);
    for (const auto& [name, encoding] : labels) {
        if (lower == name) {
            return encoding;
        }
    }
    // Further aliases, tried after the table, that give Windows-1252 or Shift_JIS.
    if (lower == "ascii" || lower == "iso8859-1" || lower == "iso_8859-1" || lower == "l1" || lower == "cp1252") {
        return TextEncoding::windows1252;
    }
    if (lower == "sjis" || lower == "ms_kanji" || lower == "x-sjis" || lower == "csshiftjis" || lower == "ms932") {
        return TextEncoding::shift_jis;
    }
    return std::nullopt;
}

std::string_view encoding_name(TextEncoding encoding) noexcept {
    switch (encoding) {
    case TextEncoding::utf8: return "UTF-8";
    case TextEncoding::utf16le: return "UTF-16LE";
    case TextEncoding::utf16be: return "UTF-16BE";
    case TextEncoding::gb18030: return "GB18030";
    case TextEncoding::big5: return "Big5";
    case TextEncoding::windows1252: return "Windows-1252";
    case TextEncoding::shift_jis: return "Shift_JIS";
    }
    // Reached only for a value outside the enumerators, which gets an empty name.
    return {};
}

std::string decode_text(std::string_view bytes, TextEncoding encoding) {
    switch (encoding) {
    // Valid UTF-8 is copied as it is. Otherwise each byte that starts no valid sequence becomes
    // U+FFFD, so "a\xE2\x82" gives "a" and two U+FFFD: one for the cut-off lead and one for the
    // lone continuation byte.
    case TextEncoding::utf8: return is_valid_utf8(bytes) ? std::string(bytes) : replace_invalid_utf8(bytes);
    // Called with strict false, decode_utf16 never returns nothing, so the dereference holds.
    case TextEncoding::utf16le: return *decode_utf16(bytes, false, false);
    case TextEncoding::utf16be: return *decode_utf16(bytes, true, false);
    default: break;
    }
    if (bytes.empty()) {
        return {};
    }
    std::optional<std::string> text = platform::decode_codepage(codepage_of(encoding), bytes);
    if (!text) {
        // Every platform converts these code pages; should one not, its bytes still show.
        return replace_invalid_utf8(bytes);
    }
    return std::move(*text);
}

std::optional<std::string> decode_text_strictly(std::string_view bytes, TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::utf8:
        if (!is_valid_utf8(bytes)) {
            return std::nullopt;
        }
        return std::string(bytes);
    case TextEncoding::utf16le: return decode_utf16(bytes, false, true);
    case TextEncoding::utf16be: return decode_utf16(bytes, true, true);
    // GB18030 is checked for shape here and then converted by the platform, as decode_text does.
    // Big5, Windows-1252 and Shift_JIS have no check of their own and go straight to decode_text.
    case TextEncoding::gb18030:
        if (!is_valid_gb18030(bytes)) {
            return std::nullopt;
        }
        break;
    default: break;
    }
    return decode_text(bytes, encoding);
}

}  // namespace workbook

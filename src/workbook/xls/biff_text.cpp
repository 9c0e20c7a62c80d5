/*
 * Decodes BIFF strings to UTF-8. TextDecoder reads a count, then in BIFF8 a flag byte and UTF-16
 * characters. In other versions it reads raw bytes, which append_codepage_text converts in the
 * code page given to set_codepage (1252 until then). The units_ and bytes_ buffers are cleared and
 * reused for each string.
 */
#include "workbook/xls/biff_text.hpp"

#include <algorithm>
#include <optional>

#include "platform/platform.hpp"
#include "workbook/cell_text.hpp"

namespace workbook::xls {

namespace {

constexpr std::uint8_t flag_utf16 = 0x01;
constexpr std::uint8_t flag_phonetic = 0x04;
constexpr std::uint8_t flag_rich = 0x08;

}  // namespace

int normalize_codepage(std::uint16_t value) {
    switch (value) {
    case 32768: return 10000;
    case 32769: return 1252;
    default: return value;
    }
}

Error undecodable_codepage(int codepage) {
    return {ErrorKind::unsupported, "工作簿的文字使用代码页 " + std::to_string(codepage) + "，无法解码"};
}

void append_codepage_text(std::string& out, int codepage, std::string_view bytes) {
    const bool ascii =
        std::all_of(bytes.begin(), bytes.end(), [](char c) { return (static_cast<unsigned char>(c) & 0x80U) == 0; });
    // All-ASCII bytes are copied with no platform call, except in code page 1200, whose bytes
    // always go to the platform.
    if (ascii && codepage != 1200) {
        out.append(bytes);
        return;
    }
    std::optional<std::string> decoded = platform::decode_codepage(codepage, bytes);
    if (!decoded) {
        throw undecodable_codepage(codepage);
    }
    out.append(*decoded);
}

void TextDecoder::read_string(ContinuedReader& in, int count_size, std::string& out) {
    // A count_size of 1 reads a one-byte count; any other value reads a two-byte count.
    const std::size_t count = count_size == 1 ? in.u8() : in.u16();
    if (biff_ == 8) {
        if (count == 0 && in.at_end()) {
            return;  // no characters: writers leave out the option byte at a record's end
        }
        const std::uint8_t flags = in.u8();
        units_.clear();
        in.characters(count, (flags & flag_utf16) != 0, units_);
        append_utf16(out, units_);
        return;
    }
    bytes_.clear();
    in.raw(count, bytes_);
    append_codepage_text(out, codepage_, bytes_);
}

void TextDecoder::read_shared_string(ContinuedReader& in, std::string& out) {
    const std::size_t count = in.u16();
    if (count == 0 && in.at_end()) {
        return;
    }
    const std::uint8_t flags = in.u8();
    // The run count and phonetic size come before the characters, and their data after them,
    // skipped last: runs are four bytes each, so flags 0x09 with 2 runs skip 8 bytes after the
    // text.
    const std::size_t runs = (flags & flag_rich) != 0 ? in.u16() : 0;
    const std::size_t phonetic = (flags & flag_phonetic) != 0 ? in.u32() : 0;
    units_.clear();
    in.characters(count, (flags & flag_utf16) != 0, units_);
    append_utf16(out, units_);
    in.skip(runs * 4);
    in.skip(phonetic);
}

}  // namespace workbook::xls

#include "platform/codepage_tables.hpp"

namespace platform {

namespace {

// Every table entry lies in the Basic Multilingual Plane and is no surrogate.
void append_utf8(std::string& out, char16_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0U | (c >> 6U)));
        out.push_back(static_cast<char>(0x80U | (c & 0x3FU)));
    } else {
        out.push_back(static_cast<char>(0xE0U | (c >> 12U)));
        out.push_back(static_cast<char>(0x80U | ((c >> 6U) & 0x3FU)));
        out.push_back(static_cast<char>(0x80U | (c & 0x3FU)));
    }
}

}  // namespace

std::string decode_single_byte(const SingleByteTable& table, std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char byte : bytes) {
        append_utf8(out, table[static_cast<unsigned char>(byte)]);
    }
    return out;
}

// As Windows' own converter (MultiByteToWideChar without flags) reads these code pages:
// a lead byte takes whatever byte follows it as its trail, except a zero byte, and a
// pair that the code page leaves undefined is its default character. A lead byte at
// the end of the bytes, or before a zero byte, is the default character by itself,
// and the zero byte is then read on its own.
std::string decode_double_byte(const DoubleByteTable& table, std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        const LeadByte& lead = table.leads[byte];
        if (!lead.lead) {
            append_utf8(out, table.single[byte]);
        } else if (i + 1 == bytes.size() || bytes[i + 1] == '\0') {
            append_utf8(out, table.default_char);
        } else {
            ++i;
            // Below the run the difference wraps around to a large number.
            const unsigned at = static_cast<unsigned char>(bytes[i]) - unsigned{lead.first_trail};
            append_utf8(out, at < lead.trail_count ? table.pairs[lead.start + at] : table.default_char);
        }
    }
    return out;
}

bool has_own_table(int codepage) {
    return single_byte_table(codepage) != nullptr || double_byte_table(codepage) != nullptr;
}

std::optional<std::string> decode_by_own_table(int codepage, std::string_view bytes) {
    if (const SingleByteTable* table = single_byte_table(codepage)) {
        return decode_single_byte(*table, bytes);
    }
    if (const DoubleByteTable* table = double_byte_table(codepage)) {
        return decode_double_byte(*table, bytes);
    }
    return std::nullopt;
}

}  // namespace platform

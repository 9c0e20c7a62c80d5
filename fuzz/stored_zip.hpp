// A zip package whose entries are stored (not compressed), with correct CRCs,
// so that fuzzed bytes reach the part parsers instead of failing in inflate.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fuzz {

namespace detail {

// Appends the low 16 bits of value as two bytes, low byte first, as every zip field is
// little-endian; for example 0x1234 is written as 0x34 then 0x12, and any higher bits are dropped.
inline void put16(std::string& out, unsigned value) {
    out.push_back(static_cast<char>(value & 0xFFU));
    out.push_back(static_cast<char>((value >> 8U) & 0xFFU));
}

// Writes the low half before the high half, so the signature 0x04034B50 lands in the output as the
// bytes 50 4B 03 04.
inline void put32(std::string& out, std::uint32_t value) {
    put16(out, value & 0xFFFFU);
    put16(out, value >> 16U);
}

}  // namespace detail

using ZipEntries = std::vector<std::pair<std::string_view, std::string_view>>;

inline std::string stored_zip(const ZipEntries& entries) {
    using detail::put16;
    using detail::put32;
    // A DOS date packs (year - 1980) << 9 | month << 5 | day, so 1 January 1980 is 0 << 9 | 1 << 5
    // | 1 = 0x21.
    constexpr unsigned dos_date_1980_01_01 = 0x21;
    std::string out;
    std::string directory;
    for (const auto& [name, content] : entries) {
        // A CRC-32 seeded with 0 is the plain checksum of the content, so readers that check it
        // accept the stored bytes.
        const auto crc = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size())));
        const auto size = static_cast<std::uint32_t>(content.size());
        // Where this entry's local header starts; the central directory record points back here.
        const auto offset = static_cast<std::uint32_t>(out.size());

        put32(out, 0x04034B50U);
        put16(out, 20);  // version needed
        put16(out, 0);   // flags
        put16(out, 0);   // stored
        put16(out, 0);   // time
        put16(out, dos_date_1980_01_01);
        put32(out, crc);
        // Method 0 stores the bytes unchanged, so the compressed and uncompressed sizes are the
        // same.
        put32(out, size);
        put32(out, size);
        put16(out, static_cast<unsigned>(name.size()));
        put16(out, 0);  // extra
        out.append(name);
        out.append(content);

        // The central directory goes in its own buffer because it must come after all the entry
        // data; each record repeats the local header's fields.
        put32(directory, 0x02014B50U);
        put16(directory, 20);  // version made by
        put16(directory, 20);  // version needed
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, dos_date_1980_01_01);
        put32(directory, crc);
        put32(directory, size);
        put32(directory, size);
        put16(directory, static_cast<unsigned>(name.size()));
        put16(directory, 0);  // extra
        put16(directory, 0);  // comment
        put16(directory, 0);  // disk
        put16(directory, 0);  // internal attributes
        put32(directory, 0);  // external attributes
        put32(directory, offset);
        directory.append(name);
    }
    // The end record gives the directory's size and start, so a reader that finds this record at
    // the end of the file can locate every entry.
    const auto directory_offset = static_cast<std::uint32_t>(out.size());
    out.append(directory);
    put32(out, 0x06054B50U);
    // Both disk numbers are zero: the whole archive is on one disk.
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<unsigned>(entries.size()));
    put16(out, static_cast<unsigned>(entries.size()));
    put32(out, static_cast<std::uint32_t>(directory.size()));
    put32(out, directory_offset);
    put16(out, 0);  // comment
    return out;
}

}  // namespace fuzz

/*
 * Builds test workbooks as raw bytes. Payload appends little-endian fields in a chain, record()
 * puts the BIFF type and length in front of a payload, and the record helpers combine the two.
 * workbook_stream() joins records into a workbook stream and afterwards patches each BOUNDSHEET
 * with its sheet's offset. build_compound_file() lays the streams out in sectors in this order:
 * big streams, mini stream, mini FAT, directory, FAT, DIFAT. Only then does it put the header in
 * front, and it records in CompoundFile where those parts lie. workbook_last_and_cut() starts from
 * that layout, moves the workbook's sectors to the end and cuts the file short.
 */
#include "xls/biff_writer.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <stdexcept>

namespace xls_test {

namespace {

// FAT sentinel values of the compound file format; no_stream has free_sector's bit pattern but
// fills directory sibling and child fields that point nowhere.
constexpr std::uint32_t end_of_chain = 0xFFFFFFFE;
constexpr std::uint32_t free_sector = 0xFFFFFFFF;
constexpr std::uint32_t fat_sector_mark = 0xFFFFFFFD;
constexpr std::uint32_t difat_sector_mark = 0xFFFFFFFC;
constexpr std::uint32_t no_stream = 0xFFFFFFFF;
constexpr std::size_t mini_cutoff = 4096;
constexpr std::size_t mini_sector = 64;

// Rounds up, e.g. 513 bytes in 512-byte sectors gives 2; 0 bytes gives 0 sectors, which add_chain
// turns into end_of_chain.
std::size_t sectors_for(std::size_t bytes, std::size_t size) {
    return (bytes + size - 1) / size;
}

// Overwrites bytes already present, so the buffer must be sized before the call; it never grows.
void put_u16(Bytes& bytes, std::size_t at, unsigned value) {
    bytes[at] = static_cast<std::byte>(value & 0xFFU);
    bytes[at + 1] = static_cast<std::byte>((value >> 8U) & 0xFFU);
}

void put_u32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    put_u16(bytes, at, value & 0xFFFFU);
    put_u16(bytes, at + 2, value >> 16U);
}

bool fits_one_byte(std::u16string_view text) {
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x100; });
}

}  // namespace

// Masks to the low byte, so u16 and u32 can pass wider values and let each call keep only its own
// byte.
Payload& Payload::u8(unsigned value) {
    bytes_.push_back(static_cast<std::byte>(value & 0xFFU));
    return *this;
}

Payload& Payload::u16(unsigned value) {
    return u8(value).u8(value >> 8U);
}

Payload& Payload::u32(std::uint32_t value) {
    return u16(value & 0xFFFFU).u16(value >> 16U);
}

// Writes the IEEE bits low word first, e.g. 1.0 (0x3FF0000000000000) gives 00 00 00 00 00 00 F0
// 3F.
Payload& Payload::f64(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    return u32(static_cast<std::uint32_t>(bits)).u32(static_cast<std::uint32_t>(bits >> 32U));
}

Payload& Payload::raw(std::string_view bytes) {
    for (const char c : bytes) {
        u8(static_cast<unsigned char>(c));
    }
    return *this;
}

Payload& Payload::raw(const Bytes& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

// Each character goes through u8, which keeps only its low byte; string8 calls this only when
// fits_one_byte holds, so nothing is lost there.
Payload& Payload::compressed(std::u16string_view text) {
    for (const char16_t c : text) {
        u8(c);
    }
    return *this;
}

Payload& Payload::utf16(std::u16string_view text) {
    for (const char16_t c : text) {
        u16(c);
    }
    return *this;
}

// E.g. u"ab" with a two-byte count gives 02 00, flag 00, then 61 62; u"行" gives 01 00, flag 01,
// then its two UTF-16 bytes.
Payload& Payload::string8(std::u16string_view text, int count_size) {
    if (count_size == 1) {
        u8(static_cast<unsigned>(text.size()));
    } else {
        u16(static_cast<unsigned>(text.size()));
    }
    if (fits_one_byte(text)) {
        return u8(0).compressed(text);
    }
    return u8(1).utf16(text);
}

// Unlike string8 there is no flag byte; the count is the number of bytes, written as they are.
Payload& Payload::string5(std::string_view bytes, int count_size) {
    if (count_size == 1) {
        u8(static_cast<unsigned>(bytes.size()));
    } else {
        u16(static_cast<unsigned>(bytes.size()));
    }
    return raw(bytes);
}

// The length word is the payload size, so eof() gives exactly 0A 00 00 00.
Bytes record(std::uint16_t type, const Bytes& payload) {
    Bytes out = Payload().u16(type).u16(static_cast<unsigned>(payload.size())).bytes();
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

Bytes operator+(Bytes left, const Bytes& right) {
    left += right;
    return left;
}

Bytes& operator+=(Bytes& left, const Bytes& right) {
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

// BIFF8 and BIFF5 share record type 0x0809 and differ in the version word, and BIFF8 adds two u32
// fields; any `biff` other than 8, 5, 4 or 3 gets the BIFF2 form.
Bytes bof(int biff, std::uint16_t substream) {
    if (biff == 8) {
        return record(0x0809, Payload().u16(0x0600).u16(substream).u16(0x0DBB).u16(0x07CC).u32(0).u32(0x0206));
    }
    if (biff == 5) {
        return record(0x0809, Payload().u16(0x0500).u16(substream).u16(0x0DBB).u16(0x07CC));
    }
    if (biff == 4) {
        return record(0x0409, Payload().u16(0x0000).u16(substream).u16(0));
    }
    if (biff == 3) {
        return record(0x0209, Payload().u16(0x0000).u16(substream).u16(0));
    }
    return record(0x0009, Payload().u16(0x0002).u16(substream));
}

Bytes eof() {
    return record(0x000A, {});
}
Bytes codepage(std::uint16_t value) {
    return record(0x0042, Payload().u16(value));
}
Bytes datemode(bool date1904) {
    return record(0x0022, Payload().u16(date1904 ? 1 : 0));
}
// The three words are 1, 1, 1, as for the rc4 method in biff_encryptor, followed by 48 bytes that
// are all 0x11.
Bytes filepass() {
    return record(0x002F, Payload().u16(1).u16(1).u16(1).raw(std::string(48, '\x11')));
}

Bytes xf(std::uint16_t format, bool style) {
    // Font, format, then the type word whose bit 2 marks a style XF; the rest is layout.
    return record(0x00E0, Payload().u16(0).u16(format).u16(style ? 0xFFF5 : 0x0001).raw(std::string(14, '\0')));
}

Bytes font5(unsigned charset) {
    // Height, attributes, colour, weight, escapement, underline, family, character set, reserved, name.
    return record(0x0031, Payload().u16(200).u16(0).u16(0x7FFF).u16(400).u16(0).u8(0).u8(0).u8(charset).u8(0).string5(
                              "Arial", 1));
}

Bytes format8(std::uint16_t id, std::u16string_view code) {
    return record(0x041E, Payload().u16(id).string8(code));
}

Bytes format5(std::uint16_t id, std::string_view code) {
    return record(0x041E, Payload().u16(id).string5(code, 1));
}

Bytes sst(const std::vector<std::u16string>& strings, std::uint32_t count) {
    Payload payload;
    const auto size = static_cast<std::uint32_t>(strings.size());
    payload.u32(size).u32(count == UINT32_MAX ? size : count);
    for (const std::u16string& text : strings) {
        payload.string8(text);
    }
    return record(0x00FC, payload);
}

Bytes wsbool(bool dialog) {
    return record(0x0081, Payload().u8(dialog ? 0x11 : 0x01).u8(0x04));
}

Bytes number(unsigned row, unsigned column, unsigned xf, double value) {
    return record(0x0203, Payload().u16(row).u16(column).u16(xf).f64(value));
}

Bytes rk(unsigned row, unsigned column, unsigned xf, std::uint32_t value) {
    return record(0x027E, Payload().u16(row).u16(column).u16(xf).u32(value));
}

// The closing word is the last column, e.g. first_column 2 with three cells gives 4.
Bytes mulrk(unsigned row, unsigned first_column, const std::vector<std::pair<unsigned, std::uint32_t>>& cells) {
    Payload payload;
    payload.u16(row).u16(first_column);
    for (const auto& [xf_index, value] : cells) {
        payload.u16(xf_index).u32(value);
    }
    payload.u16(first_column + static_cast<unsigned>(cells.size()) - 1);
    return record(0x00BD, payload);
}

Bytes labelsst(unsigned row, unsigned column, unsigned xf, std::uint32_t index) {
    return record(0x00FD, Payload().u16(row).u16(column).u16(xf).u32(index));
}

Bytes label8(unsigned row, unsigned column, std::u16string_view text) {
    return record(0x0204, Payload().u16(row).u16(column).u16(15).string8(text));
}

Bytes label5(unsigned row, unsigned column, std::string_view bytes) {
    return record(0x0204, Payload().u16(row).u16(column).u16(15).string5(bytes));
}

Bytes boolerr(unsigned row, unsigned column, unsigned value, bool error) {
    return record(0x0205, Payload().u16(row).u16(column).u16(15).u8(value).u8(error ? 1 : 0));
}

Bytes blank(unsigned row, unsigned column) {
    return record(0x0201, Payload().u16(row).u16(column).u16(15));
}

// Each blank cell gets XF 15; the closing word is first_column + count - 1, as in mulrk.
Bytes mulblank(unsigned row, unsigned first_column, unsigned count) {
    Payload payload;
    payload.u16(row).u16(first_column);
    for (unsigned i = 0; i < count; ++i) {
        payload.u16(15);
    }
    return record(0x00BE, payload.u16(first_column + count - 1));
}

Bytes formula_number(unsigned row, unsigned column, unsigned xf, double value) {
    // The parsed expression is a constant number (ptgNum), which no test reads.
    return record(0x0006, Payload().u16(row).u16(column).u16(xf).f64(value).u16(0).u32(0).u16(9).u8(0x1F).f64(value));
}

Bytes formula_special(unsigned row, unsigned column, unsigned kind, unsigned value) {
    return record(
        0x0006,
        Payload().u16(row).u16(column).u16(15).u8(kind).u8(0).u8(value).u8(0).u16(0).u16(0xFFFF).u16(0).u32(0).u16(0));
}

Bytes string8(std::u16string_view text) {
    return record(0x0207, Payload().string8(text));
}

// Bit 1 marks an integer and bit 0 stays clear; e.g. 5 gives 0x16, and -1 gives 0xFFFFFFFE because
// the shift is done on the unsigned value.
std::uint32_t rk_integer(std::int32_t value) {
    return (static_cast<std::uint32_t>(value) << 2U) | 0x02U;
}

// Bit 0 means divide by 100, e.g. 123 hundredths (1.23) gives 123 << 2 | 3 = 0x1EF.
std::uint32_t rk_integer_x100(std::int32_t hundredths) {
    return rk_integer(hundredths) | 0x01U;
}

// Keeps the double's high 32 bits and uses their two lowest bits as flags, so those two bits and
// the whole low word, 34 bits in all, must be zero: 1.0 gives 0x3FF00000, while 0.1 throws.
std::uint32_t rk_double(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    if ((bits & 0x3FFFFFFFFULL) != 0) {
        throw std::invalid_argument("value does not fit an RK number");
    }
    return static_cast<std::uint32_t>(bits >> 32U);
}

// The caller scales: 1.5 is passed as 150.0, whose bits 0x4062C000 00000000 give 0x4062C001.
std::uint32_t rk_double_x100(double value_times_100) {
    return rk_double(value_times_100) | 0x01U;
}

// A sheet's offset is known only after the globals' EOF and the earlier sheets are written, so
// each BOUNDSHEET is written with 0 and patched in the second loop to the offset of the sheet's
// BOF.
Bytes workbook_stream(int biff, const Bytes& globals, const std::vector<Sheet>& sheets) {
    Bytes out = bof(biff, 0x0005) + globals;
    std::vector<std::size_t> position_fields;
    for (const Sheet& sheet : sheets) {
        Payload payload;
        payload.u32(0).u8(0).u8(sheet.listed_type);
        if (biff == 8) {
            payload.string8(sheet.name, 1);
        } else {
            // BIFF5 names keep only the low byte of each character.
            std::string name;
            for (const char16_t c : sheet.name) {
                name.push_back(static_cast<char>(c));
            }
            payload.string5(name, 1);
        }
        // The + 4 skips the record's type and length words and lands on the position field.
        position_fields.push_back(out.size() + 4);
        out += record(0x0085, payload);
    }
    out += eof();
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        put_u32(out, position_fields[i], static_cast<std::uint32_t>(out.size()));
        out += bof(biff, sheets[i].substream) + sheets[i].records + eof();
    }
    return out;
}

// E.g. 512-byte sectors hold 128 entries, so index 300 is entry 44 of the third FAT sector;
// fat_sectors.at throws out_of_range for an index past the FAT.
void CompoundFile::set_fat_entry(std::uint32_t index, std::uint32_t value) {
    const std::size_t per_sector = sector_size / 4;
    set_u32(sector_offset(fat_sectors.at(index / per_sector)) + 4 * (index % per_sector), value);
}

void CompoundFile::set_u32(std::size_t offset, std::uint32_t value) {
    put_u32(bytes, offset, value);
}

// A sector's number is its index in `fat`: add_chain appends entries and sector bytes in step, and
// the header is put in front only at the end, which is why sector n starts at (n + 1) *
// sector_size.
CompoundFile build_compound_file(const std::vector<StreamSpec>& streams, std::uint32_t sector_size) {
    CompoundFile file;
    file.sector_size = sector_size;
    const std::size_t per_sector = sector_size / 4;

    // Sector plan: big streams, the mini stream, the mini FAT, the directory, the FAT, the DIFAT.
    std::vector<std::uint32_t> fat;
    Bytes body;
    // Lays data in consecutive sectors, each FAT entry pointing at the next; empty data takes no
    // sector and yields end_of_chain.
    const auto add_chain = [&](const Bytes& data) {
        const std::size_t count = sectors_for(data.size(), sector_size);
        const auto first = static_cast<std::uint32_t>(fat.size());
        for (std::size_t i = 0; i < count; ++i) {
            fat.push_back(i + 1 == count ? end_of_chain : first + static_cast<std::uint32_t>(i) + 1);
        }
        Bytes padded = data;
        padded.resize(count * sector_size);
        body.insert(body.end(), padded.begin(), padded.end());
        return count == 0 ? end_of_chain : first;
    };

    Bytes mini_stream;
    std::vector<std::uint32_t> mini_fat;
    for (const StreamSpec& stream : streams) {
        if (stream.data.size() >= mini_cutoff) {
            file.stream_starts.push_back(add_chain(stream.data));
            continue;
        }
        // The mini stream is padded to whole 64-byte mini sectors after each stream, so the next
        // one starts on a boundary, e.g. 200 bytes take 4 mini sectors (256 bytes).
        const std::size_t count = sectors_for(stream.data.size(), mini_sector);
        const auto first = static_cast<std::uint32_t>(mini_fat.size());
        for (std::size_t i = 0; i < count; ++i) {
            mini_fat.push_back(i + 1 == count ? end_of_chain : first + static_cast<std::uint32_t>(i) + 1);
        }
        file.stream_starts.push_back(count == 0 ? end_of_chain : first);
        mini_stream.insert(mini_stream.end(), stream.data.begin(), stream.data.end());
        mini_stream.resize(mini_fat.size() * mini_sector);
    }
    // The mini stream itself lives in regular sectors, even when it is shorter than the cutoff;
    // its start goes into the root entry.
    const std::uint32_t mini_stream_start = add_chain(mini_stream);
    Bytes mini_fat_bytes(mini_fat.size() * 4);
    for (std::size_t i = 0; i < mini_fat.size(); ++i) {
        put_u32(mini_fat_bytes, 4 * i, mini_fat[i]);
    }
    // The padding bytes 0xFF make the unused mini FAT entries free_sector.
    mini_fat_bytes.resize(sectors_for(mini_fat_bytes.size(), sector_size) * sector_size, std::byte{0xFF});
    const std::uint32_t mini_fat_start = add_chain(mini_fat_bytes);
    const std::size_t mini_fat_sectors = mini_fat_bytes.size() / sector_size;

    // One 128-byte entry for the root and one per stream, rounded up to whole sectors, e.g. two
    // streams take 384 bytes and so one 512-byte sector.
    Bytes directory(sectors_for((streams.size() + 1) * 128, sector_size) * sector_size);
    // Entry layout: UTF-16 name at 0, name length in bytes with its terminator at 64 (18 for
    // "Workbook"), type at 66 (5 root, 2 stream), colour at 67, left, right and child at 68, 72
    // and 76, start at 116, size at 120 and 124.
    const auto write_entry = [&](std::size_t id, std::u16string_view name, unsigned type, std::uint32_t right,
                                 std::uint32_t child, std::uint32_t start, std::uint64_t size) {
        const std::size_t at = id * 128;
        for (std::size_t i = 0; i < name.size(); ++i) {
            put_u16(directory, at + 2 * i, name[i]);
        }
        put_u16(directory, at + 64, static_cast<unsigned>((name.size() + 1) * 2));
        directory[at + 66] = static_cast<std::byte>(type);
        directory[at + 67] = std::byte{1};
        put_u32(directory, at + 68, no_stream);
        put_u32(directory, at + 72, right);
        put_u32(directory, at + 76, child);
        put_u32(directory, at + 116, start);
        put_u32(directory, at + 120, static_cast<std::uint32_t>(size));
        put_u32(directory, at + 124, static_cast<std::uint32_t>(size >> 32U));
    };
    // Padding entries stay zero except for their sibling and child fields, which must say
    // no_stream.
    for (std::size_t id = streams.size() + 1; id * 128 < directory.size(); ++id) {
        put_u32(directory, id * 128 + 68, no_stream);
        put_u32(directory, id * 128 + 72, no_stream);
        put_u32(directory, id * 128 + 76, no_stream);
    }
    // The root's child is entry 1 and each stream's right sibling is the next one, so the streams
    // form one right-leaning chain with no left siblings.
    write_entry(0, u"Root Entry", 5, no_stream, streams.empty() ? no_stream : 1, mini_stream_start, mini_stream.size());
    for (std::size_t i = 0; i < streams.size(); ++i) {
        const std::uint32_t right = i + 1 < streams.size() ? static_cast<std::uint32_t>(i + 2) : no_stream;
        write_entry(i + 1, streams[i].name, 2, right, no_stream, file.stream_starts[i], streams[i].data.size());
    }
    file.directory_sector = add_chain(directory);

    // The FAT covers every sector, its own and the DIFAT's included.
    std::size_t fat_count = 0;
    std::size_t difat_count = 0;
    // FAT and DIFAT sectors need FAT entries too, so the counts are recomputed until they stop
    // changing. E.g. 5000 data sectors at 512 bytes need 40 FAT sectors; 5040 entries still need
    // 40, so the loop ends. DIFAT sectors hold per_sector - 1 entries because their last slot
    // links to the next one.
    while (true) {
        const std::size_t total = fat.size() + fat_count + difat_count;
        const std::size_t need_fat = sectors_for(total, per_sector);
        const std::size_t need_difat = need_fat > 109 ? sectors_for(need_fat - 109, per_sector - 1) : 0;
        if (need_fat == fat_count && need_difat == difat_count) {
            break;
        }
        fat_count = need_fat;
        difat_count = need_difat;
    }
    const auto fat_start = static_cast<std::uint32_t>(fat.size());
    for (std::size_t i = 0; i < fat_count; ++i) {
        file.fat_sectors.push_back(fat_start + static_cast<std::uint32_t>(i));
        fat.push_back(fat_sector_mark);
    }
    const auto difat_start = static_cast<std::uint32_t>(fat.size());
    for (std::size_t i = 0; i < difat_count; ++i) {
        fat.push_back(difat_sector_mark);
    }
    // Pads the FAT with free entries to whole sectors; workbook_last_and_cut writes into these
    // spare entries.
    fat.resize(fat_count * per_sector, free_sector);
    Bytes fat_bytes(fat.size() * 4);
    for (std::size_t i = 0; i < fat.size(); ++i) {
        put_u32(fat_bytes, 4 * i, fat[i]);
    }
    body.insert(body.end(), fat_bytes.begin(), fat_bytes.end());
    Bytes difat(difat_count * sector_size, std::byte{0xFF});
    // The header holds the first 109 FAT sector numbers, and DIFAT sectors hold the rest, 127 per
    // 512-byte sector.
    for (std::size_t i = 109; i < fat_count; ++i) {
        const std::size_t slot = i - 109;
        put_u32(difat, (slot / (per_sector - 1)) * sector_size + 4 * (slot % (per_sector - 1)), file.fat_sectors[i]);
    }
    for (std::size_t d = 0; d < difat_count; ++d) {
        put_u32(difat, d * sector_size + sector_size - 4,
                d + 1 < difat_count ? difat_start + static_cast<std::uint32_t>(d) + 1 : end_of_chain);
    }
    body.insert(body.end(), difat.begin(), difat.end());

    // The header fills one whole sector: minor version 0x3E, major 3 or 4, byte order 0xFFFE,
    // sector shift 9 or 12, and mini sector shift 6 (64 bytes), then the counts and starts below.
    Bytes header(sector_size);
    constexpr std::array<unsigned char, 8> signature{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    for (std::size_t i = 0; i < signature.size(); ++i) {
        header[i] = static_cast<std::byte>(signature[i]);
    }
    put_u16(header, 24, 0x003E);
    put_u16(header, 26, sector_size == 4096 ? 4 : 3);
    put_u16(header, 28, 0xFFFE);
    put_u16(header, 30, sector_size == 4096 ? 12 : 9);
    put_u16(header, 32, 6);
    // The directory sector count is written only for version 4; version 3 files carry 0 here.
    put_u32(header, 40, sector_size == 4096 ? static_cast<std::uint32_t>(directory.size() / sector_size) : 0);
    put_u32(header, 44, static_cast<std::uint32_t>(fat_count));
    put_u32(header, 48, file.directory_sector);
    put_u32(header, 56, mini_cutoff);
    put_u32(header, 60, mini_fat_sectors == 0 ? end_of_chain : mini_fat_start);
    put_u32(header, 64, static_cast<std::uint32_t>(mini_fat_sectors));
    put_u32(header, 68, difat_count == 0 ? end_of_chain : difat_start);
    put_u32(header, 72, static_cast<std::uint32_t>(difat_count));
    for (std::size_t i = 0; i < 109; ++i) {
        put_u32(header, 76 + 4 * i, i < fat_count ? file.fat_sectors[i] : free_sector);
    }
    file.bytes = header + body;
    return file;
}

// Builds the usual file, copies the workbook's chain to fresh sectors after the end, links them in
// the FAT, frees the old entries and points the start field at the copy; for a small stream the
// chain moved is the whole mini stream, found through the root entry.
Bytes workbook_last_and_cut(const Bytes& stream, std::uint32_t sector_size) {
    CompoundFile file = build_compound_file({{u"Workbook", stream}}, sector_size);
    const std::size_t root = file.directory_entry_offset(0);
    const bool mini = stream.size() < mini_cutoff;
    // A small stream lies at the start of the mini stream, whose size is whole mini sectors.
    const std::size_t chain_bytes = mini ? sectors_for(stream.size(), mini_sector) * mini_sector : stream.size();
    const std::size_t start_field = mini ? root + 116 : file.directory_entry_offset(1) + 116;
    const std::uint32_t first =
        mini ? static_cast<std::uint32_t>(std::to_integer<unsigned>(file.bytes[root + 116]) |
                                          (std::to_integer<unsigned>(file.bytes[root + 117]) << 8U))
             : file.stream_starts[0];
    const std::size_t count = sectors_for(chain_bytes, sector_size);
    // The file holds header plus N sectors, so this is N, the number of the first sector appended;
    // the FAT entries for the copies must fit in the padding of the existing FAT sectors, or
    // set_fat_entry throws.
    const auto last = static_cast<std::uint32_t>(file.bytes.size() / sector_size - 1);
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto from = static_cast<std::ptrdiff_t>(file.sector_offset(first + i));
        const Bytes sector(file.bytes.begin() + from, file.bytes.begin() + from + sector_size);
        file.bytes = file.bytes + sector;
        file.set_fat_entry(last + i, i + 1 < count ? last + i + 1 : end_of_chain);
        file.set_fat_entry(first + i, free_sector);
    }
    file.set_u32(start_field, last);
    // The copied chain begins at sector `last`, and the stream's bytes are its first stream.size()
    // bytes in either case, so the file ends exactly at the workbook's last byte.
    file.bytes.resize(file.sector_offset(last) + stream.size());
    return file.bytes;
}

// BIFF8 names the stream "Workbook" and any other BIFF version "Book".
Bytes xls_file(int biff, const Bytes& globals, const std::vector<Sheet>& sheets, std::uint32_t sector_size) {
    const std::u16string name = biff == 8 ? u"Workbook" : u"Book";
    return build_compound_file({{name, workbook_stream(biff, globals, sheets)}}, sector_size).bytes;
}

}  // namespace xls_test

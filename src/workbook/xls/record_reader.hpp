// BIFF records as they lie in the workbook stream, and the data of one record
// read on into the CONTINUE records that follow it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "workbook/xls/byte_cursor.hpp"

namespace workbook::xls {

namespace record_type {
// FORMULA has had three numbers (BIFF2, BIFF3, BIFF4 on); some writers use the older ones in BIFF8.
inline constexpr std::uint16_t formula = 0x0006;
inline constexpr std::uint16_t formula_biff3 = 0x0206;
inline constexpr std::uint16_t formula_biff4 = 0x0406;
inline constexpr std::uint16_t eof = 0x000A;
inline constexpr std::uint16_t datemode = 0x0022;
inline constexpr std::uint16_t font = 0x0031;
inline constexpr std::uint16_t filepass = 0x002F;
inline constexpr std::uint16_t continue_record = 0x003C;
inline constexpr std::uint16_t codepage = 0x0042;
inline constexpr std::uint16_t wsbool = 0x0081;
inline constexpr std::uint16_t boundsheet = 0x0085;
inline constexpr std::uint16_t mulrk = 0x00BD;
inline constexpr std::uint16_t mulblank = 0x00BE;
inline constexpr std::uint16_t rstring = 0x00D6;
inline constexpr std::uint16_t xf = 0x00E0;
inline constexpr std::uint16_t sst = 0x00FC;
inline constexpr std::uint16_t labelsst = 0x00FD;
inline constexpr std::uint16_t blank = 0x0201;
inline constexpr std::uint16_t number = 0x0203;
inline constexpr std::uint16_t label = 0x0204;
inline constexpr std::uint16_t boolerr = 0x0205;
inline constexpr std::uint16_t string = 0x0207;
inline constexpr std::uint16_t rk = 0x027E;
inline constexpr std::uint16_t format = 0x041E;
inline constexpr std::uint16_t bof_biff2 = 0x0009;
inline constexpr std::uint16_t bof_biff3 = 0x0209;
inline constexpr std::uint16_t bof_biff4 = 0x0409;
inline constexpr std::uint16_t bof = 0x0809;
}  // namespace record_type

inline bool is_formula(std::uint16_t type) {
    return type == record_type::formula || type == record_type::formula_biff3 || type == record_type::formula_biff4;
}

inline bool is_bof(std::uint16_t type) {
    return type == record_type::bof || type == record_type::bof_biff2 || type == record_type::bof_biff3 ||
           type == record_type::bof_biff4;
}

// The "unsupported" error of an Excel 2.x-4.0 workbook.
Error old_biff_error();

struct Record {
    std::uint16_t type = 0;
    std::span<const std::byte> data;
    std::size_t offset = 0;  // of the record's header in the stream
};

// "记录 0x00FC（偏移 1234）", for an error's trace.
std::string record_context(const Record& record);

class RecordReader {
public:
    explicit RecordReader(std::span<const std::byte> stream, std::size_t start = 0) : stream_(stream), at_(start) {}

    // The next record; false at the end of the stream. A header cut short or a
    // length past the end is the "damaged" error.
    bool next(Record& record) {
        if (stream_.size() - at_ < 4) {
            if (at_ != stream_.size()) {
                throw_damaged("记录头在流的末尾被截断（偏移 " + std::to_string(at_) + "）");
            }
            return false;
        }
        const std::byte* header = stream_.data() + at_;
        const std::size_t length = load_u16(header + 2);
        if (stream_.size() - at_ - 4 < length) {
            throw_damaged("记录 0x" + hex(load_u16(header)) + " 的长度超出流的末尾（偏移 " + std::to_string(at_) +
                          "）");
        }
        record.type = load_u16(header);
        record.data = stream_.subspan(at_ + 4, length);
        record.offset = at_;
        at_ += 4 + length;
        return true;
    }

    // The type of the record that next() would give, without moving.
    std::optional<std::uint16_t> peek_type() const {
        if (stream_.size() - at_ < 4) {
            return std::nullopt;
        }
        return load_u16(stream_.data() + at_);
    }

    std::size_t position() const noexcept { return at_; }
    std::span<const std::byte> stream() const noexcept { return stream_; }

    static std::string hex(std::uint16_t value);

private:
    std::span<const std::byte> stream_;
    std::size_t at_;
};

// Reads a record's data and, when it runs out, the CONTINUE records after it.
// A string's characters that go on into a CONTINUE record start there with
// their own flag byte (compressed or UTF-16); everything else goes on as is.
class ContinuedReader {
public:
    ContinuedReader(std::span<const std::byte> first, RecordReader& records) : cursor_(first), records_(&records) {}

    std::uint8_t u8() {
        while (cursor_.at_end()) {
            next_fragment();
        }
        return cursor_.u8();
    }
    std::uint16_t u16() {
        if (cursor_.remaining() >= 2) {
            return cursor_.u16();
        }
        const unsigned low = u8();
        return static_cast<std::uint16_t>(low | (static_cast<unsigned>(u8()) << 8U));
    }
    std::uint32_t u32() {
        if (cursor_.remaining() >= 4) {
            return cursor_.u32();
        }
        const std::uint32_t low = u16();
        return low | (static_cast<std::uint32_t>(u16()) << 16U);
    }
    void skip(std::size_t count);
    // Whether the record and the CONTINUE records after it are used up.
    bool at_end() const { return cursor_.at_end() && records_->peek_type() != record_type::continue_record; }

    // `count` characters of a BIFF8 string, appended as UTF-16 code units.
    void characters(std::size_t count, bool utf16, std::u16string& units);
    // `count` raw bytes, appended.
    void raw(std::size_t count, std::string& bytes);

private:
    void next_fragment();

    ByteCursor cursor_;
    RecordReader* records_;
};

}  // namespace workbook::xls

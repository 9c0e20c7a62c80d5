// Little-endian reads over a byte span that never step past its end: a short
// read is the "damaged" error, so no count or length from the file can make a
// read go out of bounds.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <utility>

#include "workbook/error.hpp"

namespace workbook::xls {

[[noreturn]] inline void throw_damaged(std::string cause) {
    throw Error(ErrorKind::damaged, std::move(cause));
}

// Little-endian: the bytes 0x34 0x12 give 0x1234. The caller must ensure the bytes exist;
// ByteCursor does so through take.
inline std::uint16_t load_u16(const std::byte* at) {
    return static_cast<std::uint16_t>(std::to_integer<unsigned>(at[0]) | (std::to_integer<unsigned>(at[1]) << 8U));
}

inline std::uint32_t load_u32(const std::byte* at) {
    // Wider values are built from two halves, low half first.
    return static_cast<std::uint32_t>(load_u16(at)) | (static_cast<std::uint32_t>(load_u16(at + 2)) << 16U);
}

inline std::uint64_t load_u64(const std::byte* at) {
    return static_cast<std::uint64_t>(load_u32(at)) | (static_cast<std::uint64_t>(load_u32(at + 4)) << 32U);
}

// Takes the eight bytes as the double's bit pattern, with no numeric conversion.
inline double load_f64(const std::byte* at) {
    return std::bit_cast<double>(load_u64(at));
}

class ByteCursor {
public:
    ByteCursor() = default;
    explicit ByteCursor(std::span<const std::byte> data) : data_(data) {}

    std::size_t size() const noexcept { return data_.size(); }
    std::size_t position() const noexcept { return position_; }
    // Does not wrap, since take keeps position_ within data_.
    std::size_t remaining() const noexcept { return data_.size() - position_; }
    bool at_end() const noexcept { return position_ == data_.size(); }

    std::uint8_t u8() { return std::to_integer<std::uint8_t>(*take(1)); }
    std::uint16_t u16() { return load_u16(take(2)); }
    std::uint32_t u32() { return load_u32(take(4)); }
    std::uint64_t u64() { return load_u64(take(8)); }
    double f64() { return load_f64(take(8)); }

    // The span points into the cursor's data, so it stays usable only while that data lives.
    std::span<const std::byte> bytes(std::size_t count) {
        const std::byte* start = take(count);
        return {start, count};
    }
    // Skipping past the end is the damaged error too.
    void skip(std::size_t count) { take(count); }

private:
    const std::byte* take(std::size_t count) {
        // Compared with remaining() and not as position_ + count, so a huge count from the file
        // cannot overflow the sum.
        if (count > remaining()) {
            throw_damaged("数据在应有的内容之前就结束了");
        }
        const std::byte* start = data_.data() + position_;
        position_ += count;
        return start;
    }

    std::span<const std::byte> data_;
    std::size_t position_ = 0;
};

}  // namespace workbook::xls

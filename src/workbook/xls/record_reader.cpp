/*
 * Builds the hex labels that error traces give records, and lets ContinuedReader read skips,
 * string characters and raw bytes across record boundaries. Each read takes what the current
 * fragment holds, then calls next_fragment to move the cursor onto the following CONTINUE record's
 * data, until the count is met.
 */
#include "workbook/xls/record_reader.hpp"

#include <algorithm>
#include <string_view>

namespace workbook::xls {

Error old_biff_error() {
    return {ErrorKind::unsupported,
            "这是 Excel 4.0 或更早版本（BIFF2–4）的工作簿，请先用 Excel 另存为 .xls 或 .xlsx 格式"};
}

std::string RecordReader::hex(std::uint16_t value) {
    // Fills the four digits from the right, one nibble each: 0x00FC gives "00FC".
    constexpr std::string_view digits = "0123456789ABCDEF";
    std::string text(4, '0');
    for (int i = 3; i >= 0; --i) {
        text[static_cast<std::size_t>(i)] = digits[value & 0xFU];
        value = static_cast<std::uint16_t>(value >> 4U);
    }
    return text;
}

std::string record_context(const Record& record) {
    return "record 0x" + RecordReader::hex(record.type) + " at offset " + std::to_string(record.offset);
}

void ContinuedReader::next_fragment() {
    Record record;
    // Anything other than a CONTINUE record next, including the stream's end, means the data
    // stopped early.
    if (records_->peek_type() != record_type::continue_record || !records_->next(record)) {
        throw_damaged("记录的内容在应有的数据之前就结束了");
    }
    cursor_ = ByteCursor(record.data);
}

void ContinuedReader::skip(std::size_t count) {
    while (count > 0) {
        // A loop, not an if, because a CONTINUE record may be empty.
        while (cursor_.at_end()) {
            next_fragment();
        }
        const std::size_t step = std::min(count, cursor_.remaining());
        cursor_.skip(step);
        count -= step;
    }
}

void ContinuedReader::characters(std::size_t count, bool utf16, std::u16string& units) {
    while (count > 0) {
        if (cursor_.at_end()) {
            next_fragment();
            // The new fragment starts with the string's flag byte; bit 0 sets UTF-16 for the rest
            // of the characters.
            utf16 = (u8() & 0x01U) != 0;
            continue;
        }
        if (utf16) {
            const std::size_t step = std::min(count, cursor_.remaining() / 2);
            // With one byte left, a code unit would be split across two records, which is refused.
            if (step == 0) {
                throw_damaged("UTF-16 字符被记录边界截断");
            }
            const std::span<const std::byte> bytes = cursor_.bytes(step * 2);
            for (std::size_t i = 0; i < step; ++i) {
                units.push_back(static_cast<char16_t>(load_u16(bytes.data() + 2 * i)));
            }
            count -= step;
        } else {
            const std::size_t step = std::min(count, cursor_.remaining());
            for (const std::byte byte : cursor_.bytes(step)) {
                units.push_back(static_cast<char16_t>(std::to_integer<unsigned>(byte)));
            }
            count -= step;
        }
    }
}

void ContinuedReader::raw(std::size_t count, std::string& bytes) {
    // Unlike characters, reads no flag byte at a record boundary.
    while (count > 0) {
        while (cursor_.at_end()) {
            next_fragment();
        }
        const std::size_t step = std::min(count, cursor_.remaining());
        const std::span<const std::byte> part = cursor_.bytes(step);
        bytes.append(reinterpret_cast<const char*>(part.data()), part.size());  // NOLINT
        count -= step;
    }
}

}  // namespace workbook::xls

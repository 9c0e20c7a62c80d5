// Inflating a worksheet entry: damaged deflate data and a wrong checksum are damage.
#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "support/xlsx_builder.hpp"
#include "workbook/error.hpp"
#include "workbook/memory_budget.hpp"
#include "workbook/xlsx/xlsx_reader.hpp"

namespace {

using test_support::XlsxBuilder;
using workbook::ErrorKind;

// The sheet's entry in a package, for tests that damage its bytes: where its
// local header, its compressed data and its central directory record start.
struct EntryBytes {
    std::size_t local;
    std::size_t data;
    std::size_t central;
};

// Assumes the first occurrence of name is the file name in the sheet's local header and the next
// is the one in its central directory record; those headers have fixed parts of 30 and 46 bytes,
// so each header starts that far before its name.
EntryBytes locate(const std::string& zip, std::string_view name) {
    const auto u16 = [&zip](std::size_t at) {
        // Reads a little-endian 16-bit field, the byte order of every ZIP header field.
        return static_cast<std::size_t>(static_cast<unsigned char>(zip[at])) |
               static_cast<std::size_t>(static_cast<unsigned char>(zip[at + 1])) << 8U;
    };
    const std::size_t local = zip.find(name) - 30;
    const std::size_t central = zip.find(name, local + 30 + name.size()) - 46;
    // The compressed data follows the local header's name and extra field, whose lengths are
    // stored at offsets 26 and 28.
    return {local, local + 30 + u16(local + 26) + u16(local + 28), central};
}

std::optional<ErrorKind> read_error(const std::string& zip) {
    workbook::MemoryBudget budget(64U << 20U);
    try {
        workbook::read_with(workbook::xlsx::reader, workbook::Source::memory(std::as_bytes(std::span(zip))), {budget});
    } catch (const workbook::Error& error) {
        return error.kind();
    }
    return std::nullopt;
}

TEST(xlsx_inflate, DamagedDataAndAWrongChecksumAreDamage) {
    std::string rows_xml;
    // Two thousand rows give a compressed stream long enough that byte 40 of it lies well inside
    // the data.
    for (int i = 1; i <= 2000; ++i) {
        rows_xml += "<row r=\"" + std::to_string(i) + "\"><c r=\"A" + std::to_string(i) + "\"><v>" +
                    std::to_string(i * 7) + "</v></c></row>";
    }
    const std::string good = XlsxBuilder().sheet_data(rows_xml).bytes();
    constexpr std::string_view sheet_name = "xl/worksheets/sheet1.xml";
    const EntryBytes entry = locate(good, sheet_name);
    ASSERT_FALSE(read_error(good));

    std::string flipped = good;
    // XOR with 0x55 changes four bits of one compressed byte; whether inflating fails or the
    // inflated bytes no longer match the checksum, the kind must be damaged.
    flipped[entry.data + 40] = static_cast<char>(flipped[entry.data + 40] ^ 0x55);
    EXPECT_EQ(read_error(flipped), ErrorKind::damaged);

    std::string wrong_crc = good;
    // The CRC-32 is at offset 14 of the local header and 16 of the central record; flipping the
    // same bit in both keeps the two records agreeing, so only the check against the inflated data
    // can catch it.
    for (const std::size_t at : {entry.local + 14, entry.central + 16}) {
        wrong_crc[at] = static_cast<char>(wrong_crc[at] ^ 0x01);
    }
    EXPECT_EQ(read_error(wrong_crc), ErrorKind::damaged);
}

}  // namespace

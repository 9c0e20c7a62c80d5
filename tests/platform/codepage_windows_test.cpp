// Our tables of the Mac code pages of two bytes a character against Windows' own
// converter, for every byte alone and every two bytes: both systems give the same text.
#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/codepage_tables.hpp"
#include "platform/wide_text.hpp"

namespace {

// MultiByteToWideChar writes into a buffer of bytes.size() + 1 UTF-16 units and returns the count
// it wrote. It returns 0 on failure, and the resize then leaves the string empty, so a sequence
// Windows rejects compares as empty text.
std::string by_windows(UINT codepage, std::string_view bytes) {
    std::wstring wide(bytes.size() + 1, L'\0');
    const int size = MultiByteToWideChar(codepage, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(),
                                         static_cast<int>(wide.size()));
    wide.resize(static_cast<std::size_t>(size > 0 ? size : 0));
    return platform::utf8_from_wide(wide);
}

// Each byte becomes two uppercase hex digits, so the bytes 0x81 0x40 give "8140". The four-char
// buffer holds the two digits and the terminator.
std::string hex(std::string_view bytes) {
    std::string out;
    for (const char byte : bytes) {
        std::array<char, 4> digits{};
        std::snprintf(digits.data(), digits.size(), "%02X", static_cast<unsigned>(static_cast<unsigned char>(byte)));
        out += digits.data();
    }
    return out;
}

TEST(platform_codepage_windows, MacDoubleByteTablesDecodeAsWindowsDoes) {
    for (const UINT codepage : {10001U, 10002U, 10003U, 10008U}) {
        SCOPED_TRACE(codepage);
        // An ASSERT here returns from the whole test, so a code page missing on this machine also
        // skips the code pages after it.
        ASSERT_NE(IsValidCodePage(codepage), 0);
        const platform::DoubleByteTable* table = platform::double_byte_table(static_cast<int>(codepage));
        ASSERT_NE(table, nullptr);
        std::vector<std::string> differ;
        const auto compare = [&](std::string_view bytes) {
            if (platform::decode_double_byte(*table, bytes) != by_windows(codepage, bytes)) {
                differ.push_back(hex(bytes));
            }
        };
        // Each code page checks all 256 single bytes and all 65536 pairs. Mismatches are collected
        // rather than asserted one by one, so a failure reports one count and the first differing
        // sequence.
        for (unsigned first = 0; first < 256; ++first) {
            const std::string alone(1, static_cast<char>(first));
            compare(alone);
            for (unsigned second = 0; second < 256; ++second) {
                compare(alone + static_cast<char>(second));
            }
        }
        EXPECT_TRUE(differ.empty()) << differ.size() << " byte sequences differ, the first "
                                    << (differ.empty() ? std::string() : differ.front());
    }
}

}  // namespace

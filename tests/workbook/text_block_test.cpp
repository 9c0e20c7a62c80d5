/*
 * Checks that platform::populate_memory leaves memory as it was and writable, over sizes around
 * the threshold where it starts making memory resident and at unaligned starts, and that TextBlock
 * holds what is appended, shown through its string_view conversion, and keeps it when shrunk to
 * fit.
 */
#include "workbook/text_block.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.hpp"

namespace {

using workbook::TextBlock;

// Byte i is (i * 131 + seed) % 251, so neighbouring bytes differ and a moved or zeroed range would
// not compare equal.
std::string pattern(std::size_t size, std::size_t seed) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 131 + seed) % 251);
    }
    return bytes;
}

// Sizes below, at and above the size from which memory is made resident, none of them whole pages.
const std::vector<std::size_t> sizes = {1, 4095, 65535, 65536, 65537, 300001, (std::size_t{5} << 20U) + 3};

// Making memory resident must neither move nor change what it already holds.
TEST(PopulateMemoryTest, KeepsWhatTheMemoryHolds) {
    for (const std::size_t size : sizes) {
        // Offsets of 0, 1 and 4095 bytes shift where the populated range starts inside the string.
        for (const std::size_t offset : {0, 1, 4095}) {
            SCOPED_TRACE("size " + std::to_string(size) + " at offset " + std::to_string(offset));
            std::string memory = pattern(size + offset, size);
            const std::string before = memory;
            platform::populate_memory(memory.data() + offset, size);
            EXPECT_EQ(memory, before);
            // Writing the very last byte checks the memory is still usable to its end after
            // populating.
            memory.back() = 'x';  // still writable to its end
            EXPECT_EQ(memory.back(), 'x');
        }
    }
}

TEST(TextBlockTest, HoldsWhatIsAppendedFilledAndShrunk) {
    for (const std::size_t size : sizes) {
        SCOPED_TRACE("capacity " + std::to_string(size));
        TextBlock block(size);
        ASSERT_EQ(block.capacity(), size);
        const std::string text = pattern(size, 7);
        // Half and then a quarter of the capacity are appended, so a quarter stays free; with
        // capacity 1 both pieces are empty.
        block.append(std::string_view(text).substr(0, size / 2));
        block.append(std::string_view(text).substr(size / 2, size / 4));
        const std::string_view held = block;
        EXPECT_EQ(held, std::string_view(text).substr(0, size / 2 + size / 4));
        block.shrink_to_fit();
        EXPECT_EQ(std::string_view(block), std::string_view(text).substr(0, size / 2 + size / 4));
        // After shrinking, capacity equals the held size, so no room is left for appending.
        EXPECT_EQ(block.room(), std::size_t{0});
    }
}

}  // namespace

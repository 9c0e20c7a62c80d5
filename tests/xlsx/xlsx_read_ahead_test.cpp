// Reading a part ahead on a second thread, or on demand on the caller's: the
// bytes arrive whole and in order, a failure arrives after the bytes read before
// it, and stopping early neither blocks nor leaks the thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>

#include "workbook/xlsx/bytes/read_ahead.hpp"

namespace {

using workbook::xlsx::ReadAhead;
using workbook::xlsx::ReadAheadShape;

// Both ways of filling the buffers.
constexpr bool on_demand_or_not[] = {false, true};

std::string sample(std::size_t size) {
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        data[i] = static_cast<char>('a' + (i * 7 + i / 13) % 26);
    }
    return data;
}

// A source that hands out at most `chunk` bytes per call, and throws at `fail_at` if set.
ReadAhead::Read source(const std::string& data, std::size_t chunk, std::size_t& offset,
                       std::size_t fail_at = std::string::npos) {
    return [&data, chunk, &offset, fail_at](std::span<char> buffer) {
        if (offset >= fail_at) {
            throw std::runtime_error("broken entry");
        }
        const std::size_t count = std::min({chunk, buffer.size(), data.size() - offset, fail_at - offset});
        std::memcpy(buffer.data(), data.data() + offset, count);
        offset += count;
        return count;
    };
}

std::string drain(ReadAhead& ahead, std::size_t read_size) {
    std::string out;
    std::string buffer(read_size, '\0');
    for (std::size_t count; (count = ahead.read(std::span<char>(buffer))) > 0;) {
        out.append(buffer.data(), count);
    }
    return out;
}

TEST(xlsx_ReadAhead, DeliversEveryByteInOrder) {
    const std::string data = sample(100'000);
    for (const bool on_demand : on_demand_or_not) {
        for (const std::size_t chunk : {1U, 7U, 4096U, 100'000U}) {
            for (const std::size_t read_size : {3U, 1000U, 65536U}) {
                std::size_t offset = 0;
                ReadAhead ahead(source(data, chunk, offset), ReadAheadShape{4096, 3, on_demand});
                EXPECT_TRUE(drain(ahead, read_size) == data)
                    << "chunk " << chunk << ", reads of " << read_size << (on_demand ? ", on demand" : "");
                EXPECT_EQ(ahead.read(std::span<char>(std::string(10, ' ').data(), 10)), 0U);
            }
        }
    }
}

// A part that fits one buffer is read on demand in a buffer just large enough,
// whatever its size up to the limit; a larger one is read ahead.
TEST(xlsx_ReadAhead, SmallPartsAreReadOnDemandInOneBuffer) {
    using workbook::xlsx::on_demand_part_limit;
    for (const std::uint64_t size : {std::uint64_t{0}, std::uint64_t{1}, on_demand_part_limit - 1, on_demand_part_limit,
                                     on_demand_part_limit + 1}) {
        const ReadAheadShape shape = workbook::xlsx::read_ahead_shape(size);
        EXPECT_EQ(shape.on_demand, size <= on_demand_part_limit) << size;
        if (shape.on_demand) {
            EXPECT_GT(shape.buffer_size, size) << "the part and its end in the first two reads";
        }
        const std::string data = sample(static_cast<std::size_t>(size));
        std::size_t offset = 0;
        ReadAhead ahead(source(data, data.size() + 1, offset), shape);
        if (shape.on_demand) {
            EXPECT_EQ(offset, 0U) << "nothing is read before it is asked for";
        }
        EXPECT_TRUE(drain(ahead, 4096) == data) << size;
    }
}

TEST(xlsx_ReadAhead, AFailureArrivesAfterTheBytesBeforeIt) {
    for (const bool on_demand : on_demand_or_not) {
        const std::string data = sample(50'000);
        std::size_t offset = 0;
        ReadAhead ahead(source(data, 1000, offset, 20'000), ReadAheadShape{4096, 2, on_demand});
        std::string out;
        std::string buffer(3000, '\0');
        try {
            for (std::size_t count; (count = ahead.read(std::span<char>(buffer))) > 0;) {
                out.append(buffer.data(), count);
            }
            ADD_FAILURE() << "the failure was lost";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "broken entry");
        }
        EXPECT_TRUE(out == data.substr(0, 20'000)) << out.size() << " bytes before the failure";
    }
}

// What the caller still needs goes in front of the next buffer; borrowing and
// copying may take turns; a token longer than the headroom cannot be kept.
TEST(xlsx_ReadAhead, LendsItsBuffersWithWhatTheCallerKeeps) {
    const std::string data = sample(100'000);
    for (const bool on_demand : on_demand_or_not) {
        for (const std::size_t chunk : {1U, 7U, 4096U}) {
            std::size_t offset = 0;
            ReadAhead ahead(source(data, chunk, offset), ReadAheadShape{1000, 3, on_demand});
            std::string out;
            std::string kept;
            std::string copy_buffer(333, '\0');
            for (int turn = 0;; ++turn) {
                if (turn % 5 == 4) {
                    const std::size_t count = ahead.read(std::span<char>(copy_buffer));
                    if (count == 0) {
                        break;
                    }
                    out += kept;
                    kept.clear();
                    out.append(copy_buffer.data(), count);
                    continue;
                }
                const std::span<const char> lent = ahead.borrow(std::span<const char>(kept));
                if (lent.empty()) {
                    break;
                }
                ASSERT_TRUE(std::string_view(lent.data(), kept.size()) == kept);
                // Keep the last few bytes, as a scanner keeps an unfinished token.
                const std::size_t keep = std::min<std::size_t>(lent.size(), static_cast<std::size_t>(turn % 7));
                out.append(lent.data(), lent.size() - keep);
                kept.assign(lent.data() + lent.size() - keep, keep);
            }
            out += kept;
            EXPECT_TRUE(out == data) << "chunk " << chunk << ": " << out.size() << " bytes";
        }
    }
    std::size_t offset = 0;
    ReadAhead ahead(source(data, 100, offset), 1000, 2);
    const std::string too_long(ReadAhead::headroom + 1, 'x');
    EXPECT_TRUE(ahead.borrow(std::span<const char>(too_long)).empty());
}

TEST(xlsx_ReadAhead, StoppingEarlyEndsTheThread) {
    const std::string data = sample(1'000'000);
    std::size_t offset = 0;
    {
        ReadAhead ahead(source(data, 1000, offset), 4096, 2);
        std::string buffer(10, '\0');
        EXPECT_EQ(ahead.read(std::span<char>(buffer)), 10U);
    }
    EXPECT_LT(offset, data.size());  // it stopped reading when it was no longer wanted
}

}  // namespace

// Memory for an HTML parser that takes an allocator: it makes millions of small
// allocations, which a general allocator serves slowly. Small blocks come from
// large chunks and go back to a free list of their size; what is held is counted,
// so that the tree is charged as it really is.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

namespace workbook::html {

class ParserMemory {
public:
    ParserMemory() = default;
    ParserMemory(const ParserMemory&) = delete;
    ParserMemory& operator=(const ParserMemory&) = delete;
    ParserMemory(ParserMemory&&) = delete;
    ParserMemory& operator=(ParserMemory&&) = delete;
    ~ParserMemory() = default;

    std::size_t peak() const noexcept { return peak_; }

    // The parser's hooks; `userdata` is the ParserMemory.
    static void* allocate(void* userdata, std::size_t size);
    static void deallocate(void* userdata, void* pointer);

private:
    static constexpr std::size_t classes = 7;  // 32 to 2048 bytes

    std::byte* take(std::size_t size);
    void give(std::byte* pointer) noexcept;
    void count(std::size_t bytes) noexcept;

    std::array<std::byte*, classes> free_{};
    std::vector<std::unique_ptr<std::byte[]>> chunks_;  // NOLINT(*-avoid-c-arrays)
    std::byte* next_ = nullptr;
    std::size_t left_ = 0;
    std::size_t current_ = 0;  // chunks and large blocks
    std::size_t peak_ = 0;
};

}  // namespace workbook::html

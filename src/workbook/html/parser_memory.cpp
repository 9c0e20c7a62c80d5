/*
 * Serves the parser's allocations in seven size classes of 32 to 2048 bytes. Each block is
 * preceded by a header that records its class, and a freed small block goes onto a per-class list
 * threaded through its own bytes. Small blocks are carved from 1 MiB chunks kept until the
 * ParserMemory is destroyed, while larger requests go to malloc and also record their total in the
 * header. current_ and peak_ count chunks and large blocks, so freeing a small block never lowers
 * the count.
 */
#include "workbook/html/parser_memory.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace workbook::html {

namespace {

constexpr std::size_t header = alignof(std::max_align_t);  // holds the block's size class
constexpr std::size_t chunk_size = std::size_t{1} << 20U;

// Class k holds 32 << k bytes: class 0 is 32 and class 6 is 2048.
std::size_t class_size(std::size_t size_class) noexcept {
    return std::size_t{32} << size_class;
}

}  // namespace

void* ParserMemory::allocate(void* userdata, std::size_t size) {
    return static_cast<ParserMemory*>(userdata)->take(size);
}

void ParserMemory::deallocate(void* userdata, void* pointer) {
    if (pointer != nullptr) {
        static_cast<ParserMemory*>(userdata)->give(static_cast<std::byte*>(pointer));
    }
}

std::byte* ParserMemory::take(std::size_t size) {
    constexpr std::size_t large = classes;
    // The header is part of the block: with a 16-byte header, a 100-byte request needs 116 and
    // gets class 2, 128 bytes.
    const std::size_t total = size + header;
    std::size_t size_class = 0;
    while (size_class < classes && class_size(size_class) < total) {
        ++size_class;
    }
    std::byte* block = nullptr;
    if (size_class == large) {
        block = static_cast<std::byte*>(std::malloc(total));  // NOLINT(*-no-malloc,*-owning-memory)
        if (block == nullptr) {
            std::abort();  // the parser cannot fail an allocation; the budget keeps this far away
        }
        count(total);
    } else if (free_[size_class] != nullptr) {
        block = free_[size_class];
        // A free block keeps the next free block's address just past its header; this pops the
        // block and makes that address the list's head.
        std::memcpy(&free_[size_class], block + header, sizeof(std::byte*));
    } else {
        const std::size_t bytes = class_size(size_class);
        // The rest of a chunk too small for this class is left unused; a new chunk is charged in
        // full, once.
        if (left_ < bytes) {
            chunks_.push_back(std::make_unique_for_overwrite<std::byte[]>(chunk_size));  // NOLINT(*-avoid-c-arrays)
            next_ = chunks_.back().get();
            left_ = chunk_size;
            count(chunk_size);
        }
        block = next_;
        next_ += bytes;  // NOLINT(cppcoreguidelines-pro-bounds-pointer-arithmetic)
        left_ -= bytes;
    }
    std::memcpy(block, &size_class, sizeof size_class);
    if (size_class == large) {
        // A large block also keeps its total after the class, so give can uncount and free it;
        // both fit when the header is at least two size_t wide.
        std::memcpy(block + sizeof size_class, &total, sizeof total);  // NOLINT(*-pointer-arithmetic)
    }
    return block + header;  // NOLINT(cppcoreguidelines-pro-bounds-pointer-arithmetic)
}

void ParserMemory::give(std::byte* pointer) noexcept {
    constexpr std::size_t large = classes;
    std::byte* block = pointer - header;  // NOLINT(cppcoreguidelines-pro-bounds-pointer-arithmetic)
    std::size_t size_class = 0;
    std::memcpy(&size_class, block, sizeof size_class);
    if (size_class == large) {
        std::size_t total = 0;
        std::memcpy(&total, block + sizeof size_class, sizeof total);  // NOLINT(*-pointer-arithmetic)
        current_ -= total;
        std::free(block);  // NOLINT(*-no-malloc,*-owning-memory)
        return;
    }
    // Pushes the block onto its class's list; it stays in its chunk and stays counted.
    std::memcpy(block + header, &free_[size_class], sizeof(std::byte*));  // NOLINT(*-pointer-arithmetic)
    free_[size_class] = block;
}

void ParserMemory::count(std::size_t bytes) noexcept {
    current_ += bytes;
    peak_ = std::max(peak_, current_);
}

}  // namespace workbook::html

#include "workbook/text_block.hpp"

#include <new>

#include "platform/platform.hpp"

namespace workbook {

TextBlock::TextBlock(std::size_t capacity) {
    if (capacity == 0) {
        return;
    }
    // realloc shrinks it in place later, which new[] cannot.
    bytes_.reset(static_cast<char*>(std::malloc(capacity)));  // NOLINT(cppcoreguidelines-no-malloc)
    if (!bytes_) {
        throw std::bad_alloc();
    }
    capacity_ = capacity;
    platform::populate_memory(bytes_.get(), capacity);
}

void TextBlock::shrink_to_fit() noexcept {
    if (size_ == capacity_ || size_ == 0) {
        if (size_ == 0) {
            bytes_.reset();
            capacity_ = 0;
        }
        return;
    }
    // glibc shrinks in place; an allocator that moves the bytes only costs a copy,
    // and one that cannot shrink leaves the block its room.
    if (void* shrunk = std::realloc(bytes_.get(), size_)) {  // NOLINT(cppcoreguidelines-no-malloc)
        static_cast<void>(bytes_.release());
        bytes_.reset(static_cast<char*>(shrunk));
        capacity_ = size_;
    }
}

}  // namespace workbook

// A block of texts that is only ever appended to, for the large stores of cell
// texts. Unlike a std::string, its pages are made resident when it is made
// (one call instead of a page fault per 4 KiB: the faults were a sixth of a
// large read), and it shrinks in place, without copying what it holds.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

namespace workbook {

class TextBlock {
public:
    TextBlock() = default;
    // Room for `capacity` bytes; throws std::bad_alloc when there is none.
    explicit TextBlock(std::size_t capacity);

    const char* data() const noexcept { return bytes_.get(); }
    std::size_t size() const noexcept { return size_; }
    std::size_t capacity() const noexcept { return capacity_; }
    std::size_t room() const noexcept { return capacity_ - size_; }
    bool empty() const noexcept { return size_ == 0; }
    operator std::string_view() const noexcept { return {bytes_.get(), size_}; }  // NOLINT(google-explicit-constructor)

    // Where the next bytes go: at most room() of them, then added().
    char* end() noexcept { return bytes_.get() + size_; }
    void added(std::size_t count) noexcept { size_ += count; }
    // At most room() bytes.
    void append(std::string_view text) noexcept {
        if (!text.empty()) {
            std::memcpy(end(), text.data(), text.size());
            size_ += text.size();
        }
    }

    // Gives back the room left, without moving the bytes.
    void shrink_to_fit() noexcept;
    // Empties the block, keeping its room.
    void clear() noexcept { size_ = 0; }

private:
    struct Free {
        void operator()(char* bytes) const noexcept { std::free(bytes); }  // NOLINT(cppcoreguidelines-no-malloc)
    };

    std::unique_ptr<char, Free> bytes_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace workbook

// Large text blocks whose pages are already in memory when a reader needs them.
//
// A table of millions of cells fills hundreds of megabytes, and the first
// write to each 4 KiB page costs a fault in the kernel: a tenth of the time
// of a large conversion, all of it on the reading thread. Full-size blocks are
// therefore touched on a helper thread one block ahead of the reader.
#pragma once

#include <cstddef>
#include <future>
#include <string>

namespace workbook {

class BlockSource {
public:
    // Blocks of exactly `prepared_size` bytes are prepared ahead; other sizes are plain allocations.
    explicit BlockSource(std::size_t prepared_size) : prepared_size_(prepared_size) {}

    // An empty string with room for at least `size` bytes.
    std::string take(std::size_t size);

private:
    std::size_t prepared_size_;
    std::future<std::string> next_;
};

}  // namespace workbook

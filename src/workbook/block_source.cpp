#include "workbook/block_source.hpp"

#include <system_error>
#include <utility>

namespace workbook {
namespace {

std::string reserved_block(std::size_t size) {
    std::string block;
    block.reserve(size);
    return block;
}

std::string touched_block(std::size_t size) {
    std::string block;
    block.resize(size);  // writes every page once
    block.clear();       // and keeps them
    return block;
}

}  // namespace

std::string BlockSource::take(std::size_t size) {
    if (size != prepared_size_) {
        return reserved_block(size);
    }
    std::string block = next_.valid() ? next_.get() : reserved_block(size);
    // A failure to start the helper leaves the next block to be made here.
    try {
        next_ = std::async(std::launch::async, touched_block, size);
    } catch (const std::system_error&) {
        next_ = {};
    }
    return block;
}

}  // namespace workbook

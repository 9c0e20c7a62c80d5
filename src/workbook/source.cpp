/*
 * Describes where a reader's bytes come from. A file source is loaded whole into a buffer charged
 * to the budget, while a memory source is only viewed.
 */
#include "workbook/source.hpp"

#include <fstream>
#include <limits>
#include <utility>

#include "workbook/error.hpp"

namespace workbook {

Source Source::file(std::filesystem::path path, std::uint64_t size) {
    Source source;
    source.path_ = std::move(path);
    source.size_ = size;
    return source;
}

Source Source::memory(std::span<const std::byte> bytes) {
    Source source;
    source.bytes_ = bytes;
    source.size_ = bytes.size();
    source.in_memory_ = true;
    return source;
}

LoadedFile::LoadedFile(const Source& source, MemoryBudget& budget) : charge_(budget) {
    if (source.in_memory()) {
        bytes_ = source.bytes();
        return;
    }
    // The 64-bit size may not fit size_t where size_t is narrower.
    if (source.size() > std::numeric_limits<std::size_t>::max()) {
        throw Error(ErrorKind::too_large, "文件太大");
    }
    // Charged before the buffer is allocated, and held by charge_ for as long as the LoadedFile
    // is.
    charge_.add(static_cast<std::size_t>(source.size()));
    std::ifstream stream(source.path(), std::ios::binary);
    if (!stream) {
        throw Error(ErrorKind::no_permission, "文件无法打开，可能没有读取权限或正被其他程序独占");
    }
    storage_.resize(static_cast<std::size_t>(source.size()));
    stream.read(reinterpret_cast<char*>(storage_.data()), static_cast<std::streamsize>(storage_.size()));
    if (stream.bad()) {
        throw Error(ErrorKind::no_permission, "读取文件时出错");
    }
    // A file that shrank since its size was checked leaves a shorter buffer rather than trailing
    // zeros.
    storage_.resize(static_cast<std::size_t>(stream.gcount()));
    bytes_ = storage_;
}

}  // namespace workbook

// Writes full blocks of a CSV file on a thread of its own, so that the system's
// copying of one block overlaps the making of the next.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

#include "csv/replacing_file.hpp"

namespace csv {

// The size of the blocks that the CSV is made and written in.
inline constexpr std::size_t block_size = std::size_t{1} << 20U;

// Only the writer's thread touches the file until finish() returns or the writer goes.
class BlockWriter {
public:
    explicit BlockWriter(ReplacingFile& file);
    BlockWriter(const BlockWriter&) = delete;
    BlockWriter& operator=(const BlockWriter&) = delete;
    BlockWriter(BlockWriter&&) = delete;
    BlockWriter& operator=(BlockWriter&&) = delete;
    ~BlockWriter() { stop(); }

    // Takes the bytes of `block` and gives back an empty buffer to fill next.
    // Throws what writing an earlier block threw.
    void write(std::string& block);

    // Waits until every block is written; throws what writing threw.
    void finish();

private:
    void run();
    void stop();

    ReplacingFile& file_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::condition_variable written_;
    std::string block_;
    bool pending_ = false;
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::thread thread_;  // last: starts once everything above is ready
};

}  // namespace csv

#include "csv/csv_writer.hpp"

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "csv/csv_format.hpp"
#include "csv/replacing_file.hpp"
#include "workbook/error.hpp"

namespace csv {
namespace {

constexpr std::size_t block_size = std::size_t{1} << 20U;

// Writes full blocks on a thread of its own, so that the system's copying of one
// block overlaps the formatting of the next. Only that thread touches the file
// until finish() returns.
class BlockWriter {
public:
    explicit BlockWriter(ReplacingFile& file) : file_(file), thread_([this] { run(); }) {}
    BlockWriter(const BlockWriter&) = delete;
    BlockWriter& operator=(const BlockWriter&) = delete;
    BlockWriter(BlockWriter&&) = delete;
    BlockWriter& operator=(BlockWriter&&) = delete;
    ~BlockWriter() { stop(); }

    // Takes the bytes of `block` and gives back an empty buffer to fill next.
    // Throws what writing an earlier block threw.
    void write(std::string& block) {
        std::unique_lock lock(mutex_);
        written_.wait(lock, [this] { return !pending_; });
        if (failure_) {
            std::rethrow_exception(failure_);
        }
        std::swap(block, block_);
        block.clear();
        pending_ = true;
        lock.unlock();
        ready_.notify_one();
    }

    // Waits until every block is written; throws what writing threw.
    void finish() {
        stop();
        if (failure_) {
            std::rethrow_exception(failure_);
        }
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            ready_.wait(lock, [this] { return pending_ || stopping_; });
            if (!pending_) {
                return;
            }
            lock.unlock();
            std::exception_ptr failure;
            try {
                file_.write(block_);
            } catch (...) {
                failure = std::current_exception();
            }
            lock.lock();
            if (failure && !failure_) {
                failure_ = failure;
            }
            pending_ = false;
            written_.notify_one();
        }
    }

    void stop() {
        if (!thread_.joinable()) {
            return;
        }
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        ready_.notify_one();
        thread_.join();
    }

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

// Formats the table's records into blocks of about block_size bytes in the
// chosen encoding and hands each to `sink`, which takes its bytes.
template <typename Sink>
void format_blocks(const workbook::Table& table, const WriteOptions& options, Sink&& sink) {
    const FieldRule rule(options.delimiter);
    std::string block(preamble(options.encoding));
    // A small table's CSV takes about what the table holds: no block's worth of pages for it.
    block.reserve(std::min(block_size + block_size / 4, table.memory_bytes() + block_size / 64));
    const std::uint32_t column_count = table.column_count();
    table.for_each_row([&](std::uint32_t, std::span<const workbook::CellRef> cells) {
        append_record(block, cells, column_count, rule);
        if (block.size() >= block_size) {
            encode_block(options.encoding, block);
            sink(block);
            block.clear();
            block.reserve(block_size + block_size / 4);
        }
    });
    encode_block(options.encoding, block);
    sink(block);
}

}  // namespace

void write_file(const workbook::Table& table, const std::filesystem::path& output, const WriteOptions& options) {
    write_uncommitted(table, output, options)->commit();
}

std::unique_ptr<ReplacingFile> write_uncommitted(const workbook::Table& table, const std::filesystem::path& output,
                                                 const WriteOptions& options) {
    auto made = std::make_unique<ReplacingFile>(output);
    ReplacingFile& file = *made;
    {
        // The thread starts with the second block: a CSV of one block is written
        // on this thread, with nothing to overlap.
        std::optional<std::string> first;
        std::optional<BlockWriter> writer;
        format_blocks(table, options, [&](std::string& block) {
            if (!first) {
                first.emplace();
                std::swap(*first, block);
                return;
            }
            if (!writer) {
                writer.emplace(file);
                writer->write(*first);
            }
            writer->write(block);
        });
        if (writer) {
            writer->finish();
        } else if (first) {
            file.write(*first);
        }
    }
    return made;
}

void write_stream(const workbook::Table& table, std::ostream& out, const WriteOptions& options) {
    format_blocks(table, options, [&](const std::string& block) {
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
    });
    out.flush();
    if (!out) {
        throw workbook::Error(workbook::ErrorKind::write_failed, "写入标准输出时出错");
    }
}

}  // namespace csv

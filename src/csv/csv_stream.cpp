#include "csv/csv_stream.hpp"

#include <algorithm>
#include <span>
#include <utility>

#include "csv/csv_format.hpp"

namespace csv {
namespace {

// The records of one piece are held until it is its turn; beyond this they are
// written from the table as usual, a block at a time.
constexpr std::size_t max_held_records = std::size_t{64} << 20U;

}  // namespace

CsvStream::CsvStream(std::filesystem::path output, const WriteOptions& options)
    : output_(std::move(output)), options_(options), rule_(options.delimiter) {}

void CsvStream::begin(std::uint32_t width) {
    width_ = width;
}

std::optional<std::string> CsvStream::records(const workbook::TableBuilder& rows, std::uint32_t width) const {
    std::string text = spare_buffer();
    // Grown once or not at all: a slice's records are megabytes.
    text.reserve(std::min(max_held_records, rows.held_bytes() + rows.held_bytes() / 4));
    std::uint32_t next = rows.first_stored_row();
    bool fits = true;
    rows.for_each_stored_row([&](std::uint32_t row, std::span<const workbook::CellRef> cells) {
        for (; fits && next < row; ++next) {
            append_record(text, {}, width, rule_);
            fits = text.size() <= max_held_records;
        }
        if (fits) {
            append_record(text, cells, width, rule_);
            fits = text.size() <= max_held_records;
        }
        next = row + 1;
    });
    if (!fits) {
        return std::nullopt;
    }
    encode_block(options_.encoding, text);
    return text;
}

std::string CsvStream::spare_buffer() const {
    const std::lock_guard lock(spare_mutex_);
    if (spare_.empty()) {
        return {};
    }
    std::string buffer = std::move(spare_.back());
    spare_.pop_back();
    return buffer;
}

void CsvStream::keep_buffer(std::string&& buffer) {
    // As many as the slices that are read at once, about.
    constexpr std::size_t most_kept = 8;
    const std::lock_guard lock(spare_mutex_);
    if (spare_.size() < most_kept && buffer.capacity() >= block_size) {
        spare_.push_back(std::move(buffer));
    }
}

void CsvStream::open_file() {
    file_ = std::make_unique<ReplacingFile>(output_);
    writer_.emplace(*file_);
}

bool CsvStream::write(std::uint32_t empty_rows, std::string records) {
    if (failed_) {
        return false;
    }
    try {
        std::string block;
        if (!file_) {
            open_file();
            block = preamble(options_.encoding);
        }
        // Empty rows go in blocks: a sheet may hold a million of them between two rows.
        for (; empty_rows != 0; --empty_rows) {
            append_record(block, {}, width_, rule_);
            if (block.size() >= block_size) {
                encode_block(options_.encoding, block);
                writer_->write(block);
            }
        }
        encode_block(options_.encoding, block);
        if (!block.empty()) {
            writer_->write(block);
        }
        writer_->write(records);
        keep_buffer(std::move(records));  // the block written before, emptied
        return true;
    } catch (...) {
        // Whatever failed fails again, and is reported, when the table is written as usual.
        failed_ = true;
        return false;
    }
}

void CsvStream::close() {
    closed_ = true;
}

void CsvStream::reset() noexcept {
    writer_.reset();
    file_.reset();
    spare_.clear();
    width_ = 0;
    failed_ = false;
    closed_ = false;
}

std::unique_ptr<ReplacingFile> CsvStream::finish() {
    if (!file_) {
        open_file();
        std::string block(preamble(options_.encoding));
        writer_->write(block);
    }
    writer_->finish();
    writer_.reset();
    spare_.clear();
    return std::move(file_);
}

}  // namespace csv

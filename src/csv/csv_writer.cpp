#include "csv/csv_writer.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "csv/block_writer.hpp"
#include "csv/csv_format.hpp"
#include "csv/replacing_file.hpp"
#include "workbook/error.hpp"

namespace csv {
namespace {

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

#include "csv/csv_writer.hpp"

#include <cstddef>
#include <string>

#include "csv/csv_format.hpp"
#include "csv/replacing_file.hpp"

namespace csv {
namespace {

constexpr std::size_t block_size = std::size_t{1} << 20U;

}  // namespace

void write_file(const workbook::Table& table, const std::filesystem::path& output) {
    ReplacingFile file(output);
    std::string block;
    block.reserve(block_size + block_size / 4);
    const std::uint32_t column_count = table.column_count();
    table.for_each_row([&](std::uint32_t, std::span<const workbook::CellRef> cells) {
        append_record(block, cells, column_count);
        if (block.size() >= block_size) {
            file.write(block);
            block.clear();
        }
    });
    file.write(block);
    file.commit();
}

}  // namespace csv

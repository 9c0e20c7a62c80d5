// The CSV file written while the worksheet is read (workbook/sheet_stream.hpp):
// byte for byte what write_uncommitted gives for the whole table, in a temporary
// file beside the output that is made only when the first records come.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "csv/block_writer.hpp"
#include "csv/csv_encoding.hpp"
#include "csv/field_rule.hpp"
#include "csv/replacing_file.hpp"
#include "workbook/sheet_stream.hpp"

namespace csv {

class CsvStream final : public workbook::SheetStream {
public:
    CsvStream(std::filesystem::path output, const WriteOptions& options);
    CsvStream(const CsvStream&) = delete;
    CsvStream& operator=(const CsvStream&) = delete;
    CsvStream(CsvStream&&) = delete;
    CsvStream& operator=(CsvStream&&) = delete;
    ~CsvStream() override = default;

    void begin(std::uint32_t width) override;
    std::optional<std::string> records(const workbook::TableBuilder& rows, std::uint32_t width) const override;
    bool write(std::uint32_t empty_rows, std::string records) override;
    void close() override;
    void reset() noexcept override;

    // True once the reader has handed on the whole worksheet.
    bool complete() const noexcept { return closed_; }
    // The whole CSV in its temporary file, not yet committed (see
    // write_uncommitted). Only when complete(); throws what writing threw.
    std::unique_ptr<ReplacingFile> finish();

private:
    void open_file();

    // Buffers that were written, kept to hold the next records: a slice's records
    // are megabytes, which the system would otherwise hand over fresh each time.
    std::string spare_buffer() const;
    void keep_buffer(std::string&& buffer);

    std::filesystem::path output_;
    WriteOptions options_;
    FieldRule rule_;
    std::uint32_t width_ = 0;
    std::unique_ptr<ReplacingFile> file_;
    std::optional<BlockWriter> writer_;  // after file_, so that it stops first
    bool failed_ = false;
    bool closed_ = false;
    mutable std::mutex spare_mutex_;
    mutable std::vector<std::string> spare_;
};

}  // namespace csv

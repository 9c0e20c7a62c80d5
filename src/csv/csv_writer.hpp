// Writes a table as the CSV file: by default UTF-8 without a byte-order mark,
// commas, RFC 4180 quoting, CR LF after every record, no header record and no
// index column.
#pragma once

#include <filesystem>
#include <memory>
#include <ostream>

#include "csv/csv_encoding.hpp"
#include "csv/replacing_file.hpp"
#include "workbook/table.hpp"

namespace csv {

// Replaces `output` only once the whole file is written and flushed: a failure
// leaves no partial file and an earlier file unchanged. An empty table gives an
// empty file. Throws workbook::Error (write_failed, or no_permission when the
// system refuses access) with the output's path.
void write_file(const workbook::Table& table, const std::filesystem::path& output, const WriteOptions& options = {});

// The same bytes in the temporary file, not yet committed: the caller commits it
// (ReplacingFile::commit or its steps), or drops it to leave the target as it was.
std::unique_ptr<ReplacingFile> write_uncommitted(const workbook::Table& table, const std::filesystem::path& output,
                                                 const WriteOptions& options = {});

// The same bytes onto a stream (standard output). Throws workbook::Error
// (write_failed) when the stream fails.
void write_stream(const workbook::Table& table, std::ostream& out, const WriteOptions& options = {});

}  // namespace csv

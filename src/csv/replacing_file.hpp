// A file that replaces its target only once it is complete: the bytes go into a
// temporary file in the target's folder, which on commit is flushed to stable
// storage, closed and renamed over the target, and the folder is flushed after.
// Until then, and whenever anything fails, the target keeps its earlier content
// (or stays absent) and the temporary file is removed. A power cut at any moment
// leaves the earlier content or the new, never an empty or partial file.
#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/output_file.hpp"
#include "platform/replace_file.hpp"

namespace csv {

class ReplacingFile {
public:
    // Throws workbook::Error (write_failed or no_permission) with the target's path.
    explicit ReplacingFile(std::filesystem::path target);
    ~ReplacingFile();

    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;
    ReplacingFile(ReplacingFile&&) = delete;
    ReplacingFile& operator=(ReplacingFile&&) = delete;

    void write(std::string_view bytes);
    void commit();

    // commit() in three steps, for many files committed at once: the bytes to
    // stable storage, the rename, and, once every file of a folder is renamed,
    // the outcome of flushing that folder (platform::flush_folder). Each step
    // throws what commit() throws at that point; call them in order, once.
    void flush_bytes();
    void rename();
    void folder_flushed(const std::error_code& error);

    const std::filesystem::path& temporary_path() const noexcept { return temporary_; }
    const std::filesystem::path& target() const noexcept { return target_; }

private:
    [[noreturn]] void fail(const std::error_code& error, const char* cause) const;
    void check_replaced(const platform::ReplaceOutcome& outcome);

    std::filesystem::path target_;
    std::filesystem::path temporary_;
    platform::OutputFile out_;
    bool committed_ = false;
};

}  // namespace csv

// A file that replaces its target only once it is complete: the bytes go into a
// temporary file in the target's folder, which is flushed, closed and renamed over
// the target on commit. Until then, and whenever anything fails, the target keeps
// its earlier content (or stays absent) and the temporary file is removed.
#pragma once

#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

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

    const std::filesystem::path& temporary_path() const noexcept { return temporary_; }

private:
    [[noreturn]] void fail(const std::error_code& error, const char* cause) const;

    std::filesystem::path target_;
    std::filesystem::path temporary_;
    std::ofstream out_;
    bool committed_ = false;
};

}  // namespace csv

// A file written through the system's own calls, so that its bytes can be forced
// to stable storage before it replaces another file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace platform {

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();  // closes without flushing

    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    OutputFile(OutputFile&&) = delete;
    OutputFile& operator=(OutputFile&&) = delete;

    // Creates the file, or empties an existing one. The errors are errno values.
    std::error_code open(const std::filesystem::path& path);
    bool is_open() const noexcept { return descriptor_ >= 0; }

    // Writes every byte, or says why not.
    std::error_code write(std::string_view bytes);

    // Asks the system to start writing what has been written so far to the disk,
    // without waiting for it (Linux), so that flush() has little left to do.
    // Elsewhere it does nothing.
    void start_write_back() noexcept;

    // Returns once every byte written is on stable storage (fsync; FlushFileBuffers on Windows).
    std::error_code flush();

    std::error_code close();

private:
    int descriptor_ = -1;
    std::uint64_t written_ = 0;
    std::uint64_t write_back_started_ = 0;  // bytes before this have been handed to write-back
};

}  // namespace platform

/*
 * Implements OutputFile over a C runtime descriptor opened in binary mode, so no newline is
 * translated, and reports errno errors as on POSIX. Only flush reaches the Win32 handle behind the
 * descriptor, and start_write_back does nothing here.
 */
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "platform/output_file.hpp"

namespace platform {
namespace {

std::error_code last_error() {
    return {errno, std::generic_category()};
}

}  // namespace

OutputFile::~OutputFile() {
    if (descriptor_ >= 0) {
        ::_close(descriptor_);
    }
}

// Through the C runtime, whose errno values the callers tell apart as on POSIX.
std::error_code OutputFile::open(const std::filesystem::path& path) {
    // _O_NOINHERIT keeps child processes from inheriting the descriptor.
    descriptor_ =
        ::_wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    return descriptor_ < 0 ? last_error() : std::error_code();
}

std::error_code OutputFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        // _write returns an int count, so each call is capped at INT_MAX bytes, and a larger view
        // takes several rounds of the loop.
        const auto size = static_cast<unsigned>(std::min<std::size_t>(bytes.size(), INT_MAX));
        const int done = ::_write(descriptor_, bytes.data(), size);
        if (done < 0) {
            return last_error();
        }
        bytes.remove_prefix(static_cast<std::size_t>(done));
        written_ += static_cast<std::uint64_t>(done);
    }
    return {};
}

void OutputFile::start_write_back() noexcept {}

std::error_code OutputFile::flush() {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the runtime hands the handle over as an integer
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor_));
    if (FlushFileBuffers(handle) == 0) {
        // Unlike the other methods, this error is a Windows error code in the system category, not
        // an errno value.
        return {static_cast<int>(GetLastError()), std::system_category()};
    }
    return {};
}

std::error_code OutputFile::close() {
    const int descriptor = descriptor_;
    descriptor_ = -1;
    return ::_close(descriptor) == 0 ? std::error_code() : last_error();
}

}  // namespace platform

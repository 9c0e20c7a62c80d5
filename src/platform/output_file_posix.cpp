/*
 * Wraps a POSIX file descriptor that is -1 while closed. Every write adds to written_, so that on
 * Linux start_write_back hands the kernel only the bytes since its last call, and flush then waits
 * on fsync for the rest.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/output_file.hpp"

namespace platform {
namespace {

std::error_code last_error() {
    return {errno, std::generic_category()};
}

}  // namespace

OutputFile::~OutputFile() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

std::error_code OutputFile::open(const std::filesystem::path& path) {
    // O_CLOEXEC keeps child processes from inheriting the descriptor, and the umask narrows the
    // 0666 mode.
    descriptor_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    return descriptor_ < 0 ? last_error() : std::error_code();
}

std::error_code OutputFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        // write may take fewer bytes than asked, so the loop resumes after them; an interrupted
        // call is simply retried.
        const ssize_t done = ::write(descriptor_, bytes.data(), bytes.size());
        if (done < 0) {
            if (errno == EINTR) {
                continue;
            }
            return last_error();
        }
        bytes.remove_prefix(static_cast<std::size_t>(done));
        written_ += static_cast<std::uint64_t>(done);
    }
    return {};
}

void OutputFile::start_write_back() noexcept {
#if defined(__linux__)
    // Only a hint: a failure here shows again, and is reported, at flush().
    const auto from = static_cast<off_t>(write_back_started_);
    ::sync_file_range(descriptor_, from, static_cast<off_t>(written_) - from, SYNC_FILE_RANGE_WRITE);
    write_back_started_ = written_;
#endif
}

std::error_code OutputFile::flush() {
    while (::fsync(descriptor_) != 0) {
        if (errno != EINTR) {
            return last_error();
        }
    }
    return {};
}

std::error_code OutputFile::close() {
    const int descriptor = descriptor_;
    // The descriptor is marked closed before ::close, so the destructor never closes it a second
    // time, even when close fails.
    descriptor_ = -1;
    return ::close(descriptor) == 0 ? std::error_code() : last_error();
}

}  // namespace platform

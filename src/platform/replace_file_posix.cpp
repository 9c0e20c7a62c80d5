#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/replace_file.hpp"

namespace platform {

// The folder's new entry reaches the disk: without it a power cut may bring the
// old name back. A file system that cannot flush a folder (EINVAL) keeps it anyway.
std::error_code flush_folder(const std::filesystem::path& folder) {
    const int descriptor = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        return {errno, std::generic_category()};
    }
    std::error_code error;
    while (::fsync(descriptor) != 0) {
        if (errno != EINTR) {
            if (errno != EINVAL) {
                error.assign(errno, std::generic_category());
            }
            break;
        }
    }
    ::close(descriptor);
    return error;
}

// A rename replaces atomically; an open target never stops it.
ReplaceOutcome rename_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    ReplaceOutcome outcome;
    std::filesystem::rename(from, to, outcome.error);
    outcome.replaced = !outcome.error;
    return outcome;
}

ReplaceOutcome replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    ReplaceOutcome outcome = rename_file(from, to);
    if (outcome.replaced) {
        outcome.error = flush_folder(to.parent_path());
    }
    return outcome;
}

}  // namespace platform

/*
 * Replaces a file on Windows by moving the new file over the target with write-through. While the
 * failure is a sharing, lock or access error, it tries again, up to ten tries 100 ms apart. On the
 * last failure it records the error and asks held_open whether another program keeps the target
 * open, which sets the outcome's in_use. rename_file is the same call. flush_folder does nothing
 * and returns no error.
 */
#include <windows.h>

#include <chrono>
#include <thread>

#include "platform/replace_file.hpp"

namespace platform {
namespace {

// Whether a program holds `path` open without letting others delete or rename it.
bool held_open(const std::filesystem::path& path) {
    // Asks only for DELETE access while sharing everything, so the open fails with a sharing
    // violation only when an existing handle refuses delete sharing.
    HANDLE probe = CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
        return GetLastError() == ERROR_SHARING_VIOLATION;
    }
    CloseHandle(probe);
    return false;
}

// Errors that a program briefly holding either file can cause; only these lead to another try.
bool may_pass(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_ACCESS_DENIED;
}

}  // namespace

ReplaceOutcome replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    constexpr int attempts = 10;
    constexpr auto pause = std::chrono::milliseconds(100);
    ReplaceOutcome outcome;
    for (int attempt = 1;; ++attempt) {
        if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0) {
            outcome.replaced = true;
            return outcome;
        }
        const DWORD error = GetLastError();
        // With ten tries and 100 ms pauses, a lasting sharing error gives up after nine pauses,
        // about 900 ms of waiting; any other error stops at once.
        if (!may_pass(error) || attempt == attempts) {
            outcome.error = std::error_code(static_cast<int>(error), std::system_category());
            outcome.in_use = held_open(to);
            return outcome;
        }
        std::this_thread::sleep_for(pause);
    }
}

ReplaceOutcome rename_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    return replace_file(from, to);
}

std::error_code flush_folder(const std::filesystem::path& /*folder*/) {
    return {};
}

}  // namespace platform

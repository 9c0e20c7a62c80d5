// Renames a finished file over its target, replacing the target if it exists, and
// makes the new name durable: the folder is flushed after the rename on POSIX;
// Windows moves with MOVEFILE_WRITE_THROUGH. The file's own bytes must be flushed
// before (OutputFile::flush).
#pragma once

#include <filesystem>
#include <system_error>

namespace platform {

struct ReplaceOutcome {
    std::error_code error;  // empty when the target was replaced and its folder flushed
    bool in_use = false;    // another program holds the target open and shares it with nobody
    bool replaced = false;  // the target has the new file, though the error may say the flush failed
};

// On Windows, locks that a virus scanner or an indexer holds for a moment are waited out.
ReplaceOutcome replace_file(const std::filesystem::path& from, const std::filesystem::path& to);

// The same without flushing the folder, for many files renamed into one folder
// that flush_folder then makes durable at once (on Windows the same as replace_file).
ReplaceOutcome rename_file(const std::filesystem::path& from, const std::filesystem::path& to);
// The folder's entries on the disk (POSIX; nothing to do on Windows, where the move is written through).
std::error_code flush_folder(const std::filesystem::path& folder);

}  // namespace platform

// Renames a finished file over its target, replacing the target if it exists.
#pragma once

#include <filesystem>
#include <system_error>

namespace platform {

struct ReplaceOutcome {
    std::error_code error;  // empty when the target was replaced
    bool in_use = false;    // another program holds the target open and shares it with nobody
};

// On Windows, locks that a virus scanner or an indexer holds for a moment are waited out.
ReplaceOutcome replace_file(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace platform

#include "platform/replace_file.hpp"

namespace platform {

// A rename replaces atomically; an open target never stops it.
ReplaceOutcome replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    ReplaceOutcome outcome;
    std::filesystem::rename(from, to, outcome.error);
    return outcome;
}

}  // namespace platform

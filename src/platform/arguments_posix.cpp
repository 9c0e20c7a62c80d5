/*
 * Returns argv unchanged as strings, since POSIX hands arguments over as UTF-8 bytes.
 */
#include <span>

#include "platform/arguments.hpp"

namespace platform {

std::vector<std::string> utf8_arguments(int argc, char** argv) {
    const std::span<char*> given(argv, static_cast<std::size_t>(argc));
    return {given.begin(), given.end()};
}

}  // namespace platform

// The full path of a name that the command line was given.
#pragma once

#include <string>
#include <string_view>

namespace conversion {

// `utf8` made absolute against the working folder, without "." and ".." steps,
// with the system's separators ('\' on Windows, as its users write paths). Like
// a shell's "cd ..", a ".." takes the step before it back, links or not.
std::string full_path(std::string_view utf8);

}  // namespace conversion

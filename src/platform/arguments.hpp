// The program's command-line arguments as UTF-8, on every platform.
#pragma once

#include <string>
#include <vector>

namespace platform {

// On Windows from the UTF-16 command line, so that names outside the ANSI code page
// arrive intact; elsewhere argv as it is (already UTF-8).
std::vector<std::string> utf8_arguments(int argc, char** argv);

}  // namespace platform

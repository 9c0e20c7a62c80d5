// An elapsed time as the job writes it ("1.234"), for GoogleTest's regular expressions:
// POSIX extended ones on Linux, its own simple ones on Windows (no bracket expressions).
#pragma once

#include <string>

namespace test_support {

#ifdef _WIN32
inline const std::string seconds_pattern = "\\d+\\.\\d+";
#else
inline const std::string seconds_pattern = "[0-9]+\\.[0-9]+";
#endif

}  // namespace test_support

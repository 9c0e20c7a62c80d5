// Text split at its line feeds, for tests that look at output line by line.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace test_support {

inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

}  // namespace test_support

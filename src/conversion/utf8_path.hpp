// File-system paths from the UTF-8 texts that the job and its log lines use.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace conversion {

// The path that `utf8` names. Built from char8_t so that Windows decodes it as
// UTF-8 rather than in the ANSI code page.
std::filesystem::path path_from_utf8(std::string_view utf8);

// The path as UTF-8 text, from '/' separators.
std::string utf8_text(const std::filesystem::path& path);

// `utf8` made absolute against the working folder, with '/' separators and
// without "." and ".." steps: the form in which the window names files. Like a
// shell's "cd ..", a ".." takes the step before it back, links or not.
std::string full_path(std::string_view utf8);

}  // namespace conversion

// File-system paths to and from the UTF-8 texts that the program and its messages
// use. The one place for it: a path is shown as it is written, with the
// separators it was given, so the window names a file with its dialog's '/' and
// the command line with what its user typed (on Windows, '\' once made full).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// The path that `utf8` names. Built from char8_t so that Windows decodes it as
// UTF-8 rather than in the ANSI code page.
std::filesystem::path path_from_utf8(std::string_view utf8);

// The path as UTF-8 text, separators as they are in it.
std::string utf8_text(const std::filesystem::path& path);

}  // namespace platform

// File-system paths from the UTF-8 texts that the job and its log lines use.
#pragma once

#include <filesystem>
#include <string_view>

namespace conversion {

// The path that `utf8` names. Built from char8_t so that Windows decodes it as
// UTF-8 rather than in the ANSI code page.
std::filesystem::path path_from_utf8(std::string_view utf8);

}  // namespace conversion

/*
 * Converts between UTF-8 text and paths by copying the bytes through std::u8string, so no locale
 * or code page takes part.
 */
#include "platform/utf8_path.hpp"

namespace platform {

std::filesystem::path path_from_utf8(std::string_view utf8) {
    return {std::u8string(utf8.begin(), utf8.end())};
}

std::string utf8_text(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

}  // namespace platform

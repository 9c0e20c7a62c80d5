#include "conversion/utf8_path.hpp"

#include <string>
#include <system_error>

namespace conversion {

std::filesystem::path path_from_utf8(std::string_view utf8) {
    return {std::u8string(utf8.begin(), utf8.end())};
}

std::string utf8_text(const std::filesystem::path& path) {
    const std::u8string text = path.generic_u8string();
    return {text.begin(), text.end()};
}

std::string full_path(std::string_view utf8) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path_from_utf8(utf8), error);
    if (error) {
        return std::string(utf8);
    }
    return utf8_text(absolute.lexically_normal());
}

}  // namespace conversion

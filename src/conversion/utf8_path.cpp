#include "conversion/utf8_path.hpp"

#include <filesystem>
#include <system_error>

#include "platform/utf8_path.hpp"

namespace conversion {

// Makes the name absolute, then normalizes it lexically and returns it as UTF-8. If absolute
// fails, the input comes back unchanged.
std::string full_path(std::string_view utf8) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(platform::path_from_utf8(utf8), error);
    if (error) {
        return std::string(utf8);
    }
    return platform::utf8_text(absolute.lexically_normal());
}

}  // namespace conversion

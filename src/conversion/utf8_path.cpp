#include "conversion/utf8_path.hpp"

#include <string>

namespace conversion {

std::filesystem::path path_from_utf8(std::string_view utf8) {
    return {std::u8string(utf8.begin(), utf8.end())};
}

}  // namespace conversion

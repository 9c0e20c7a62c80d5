// A fresh folder under the system's temporary folder, removed with its content.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

namespace test_support {

class TempFolder {
public:
    TempFolder() {
        std::random_device random;
        for (;;) {
            const auto name = "convert_csv_test_" + std::to_string(random()) + std::to_string(random());
            path_ = std::filesystem::temp_directory_path() / name;
            if (std::filesystem::create_directory(path_)) {
                return;
            }
        }
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

    const std::filesystem::path& path() const { return path_; }
    // The folder as UTF-8 text with '/' separators, the form the job gets its paths in.
    std::string text() const {
        const auto utf8 = path_.generic_u8string();
        return {utf8.begin(), utf8.end()};
    }

private:
    std::filesystem::path path_;
};

// A piece of a file name that quoting in a shell or in a command line easily breaks. Windows
// forbids '"' in names; there '&', '^' and '%' trouble cmd instead.
#ifdef _WIN32
inline constexpr std::string_view shell_trouble = "&b^ %PATH%";
#else
inline constexpr std::string_view shell_trouble = "\"b\"";
#endif

inline std::filesystem::path utf8_path(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A path as the command line shows it once it has made it full: with the
// system's separators, '\' on Windows.
inline std::string shown_path(std::string path) {
#ifdef _WIN32
    std::replace(path.begin(), path.end(), '/', '\\');
#endif
    return path;
}

inline void write_bytes(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace test_support

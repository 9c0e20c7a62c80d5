#include <io.h>
#include <windows.h>

#include <cstdio>
#include <limits>
#include <stdexcept>
#include <string>

#include "platform/platform.hpp"

namespace platform {

std::size_t physical_memory_bytes() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof(status);
    if (GlobalMemoryStatusEx(&status) == 0) {
        return std::size_t{4} << 30U;
    }
    return static_cast<std::size_t>(status.ullTotalPhys);
}

std::optional<std::string> decode_codepage(int codepage, std::string_view bytes) {
    if (bytes.empty()) {
        return std::string();
    }
    const int size = static_cast<int>(bytes.size());
    const int wide_len = MultiByteToWideChar(static_cast<UINT>(codepage), 0, bytes.data(), size, nullptr, 0);
    if (wide_len <= 0) {
        return std::nullopt;
    }
    std::wstring wide(static_cast<std::size_t>(wide_len), L'\0');
    MultiByteToWideChar(static_cast<UINT>(codepage), 0, bytes.data(), size, wide.data(), wide_len);
    const int out_len = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_len, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(out_len), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_len, out.data(), out_len, nullptr, nullptr);
    return out;
}

bool standard_error_is_terminal() {
    return _isatty(_fileno(stderr)) != 0;
}

std::string encode_gb18030(std::string_view utf8) {
    constexpr UINT gb18030 = 54936;
    if (utf8.empty()) {
        return std::string();
    }
    if (utf8.size() > static_cast<std::size_t>((std::numeric_limits<int>::max)() / 2)) {
        throw std::length_error("text too long to encode at once");
    }
    // Without MB_ERR_INVALID_CHARS, bytes that are not UTF-8 become U+FFFD.
    const int size = static_cast<int>(utf8.size());
    const int wide_len = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    if (wide_len <= 0) {
        throw std::runtime_error("cannot decode UTF-8 text");
    }
    std::wstring wide(static_cast<std::size_t>(wide_len), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), wide_len);
    // Code page 54936 takes no flags and no default character.
    const int out_len = WideCharToMultiByte(gb18030, 0, wide.data(), wide_len, nullptr, 0, nullptr, nullptr);
    if (out_len <= 0) {
        throw std::runtime_error("cannot encode text in GB18030");
    }
    std::string out(static_cast<std::size_t>(out_len), '\0');
    WideCharToMultiByte(gb18030, 0, wide.data(), wide_len, out.data(), out_len, nullptr, nullptr);
    return out;
}

}  // namespace platform

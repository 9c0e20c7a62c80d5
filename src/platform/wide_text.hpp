// UTF-16 (Windows' wide strings) to and from UTF-8. Windows only.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace platform {

// Unpaired surrogates become U+FFFD.
inline std::string utf8_from_wide(std::wstring_view wide) {
    if (wide.empty()) {
        return {};
    }
    const int wide_len = static_cast<int>(wide.size());
    const int out_len = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_len, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(out_len), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_len, out.data(), out_len, nullptr, nullptr);
    return out;
}

// Invalid sequences become U+FFFD.
inline std::wstring wide_from_utf8(std::string_view utf8) {
    if (utf8.empty()) {
        return {};
    }
    const int size = static_cast<int>(utf8.size());
    const int wide_len = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(wide_len), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), wide_len);
    return wide;
}

}  // namespace platform

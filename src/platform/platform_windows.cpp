#include <windows.h>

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

}  // namespace platform

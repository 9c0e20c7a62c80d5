#include <windows.h>

#include <string>

#include "platform/platform.hpp"
#include "platform/wide_text.hpp"

namespace platform {

std::size_t physical_memory_bytes() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof(status);
    if (GlobalMemoryStatusEx(&status) == 0) {
        return std::size_t{4} << 30U;
    }
    return static_cast<std::size_t>(status.ullTotalPhys);
}

namespace {

constexpr int utf16le = 1200;

// The code pages that .xls declares by a number Windows converts under another one.
UINT windows_codepage(int codepage) {
    switch (codepage) {
    case 367: return 20127;  // US-ASCII
    default: return static_cast<UINT>(codepage);
    }
}

// MultiByteToWideChar refuses 1200: its text is already UTF-16. A cut-off last byte is U+FFFD.
std::wstring from_utf16le(std::string_view bytes) {
    std::wstring wide;
    wide.reserve(bytes.size() / 2 + 1);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        wide += static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) |
                                     (static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 1])) << 8U));
    }
    if (bytes.size() % 2 != 0) {
        wide += L'\xFFFD';
    }
    return wide;
}

}  // namespace

std::optional<std::string> decode_codepage(int codepage, std::string_view bytes) {
    if (bytes.empty()) {
        return std::string();
    }
    if (codepage == utf16le) {
        return utf8_from_wide(from_utf16le(bytes));
    }
    const UINT windows = windows_codepage(codepage);
    const int size = static_cast<int>(bytes.size());
    const int wide_len = MultiByteToWideChar(windows, 0, bytes.data(), size, nullptr, 0);
    if (wide_len <= 0) {
        return std::nullopt;
    }
    std::wstring wide(static_cast<std::size_t>(wide_len), L'\0');
    MultiByteToWideChar(windows, 0, bytes.data(), size, wide.data(), wide_len);
    return utf8_from_wide(wide);
}

}  // namespace platform

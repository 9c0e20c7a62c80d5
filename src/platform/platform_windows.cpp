#include <io.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/codepage_tables.hpp"
#include "platform/page_range.hpp"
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

// Windows commits pages as they are first written, one fault each. Locking a range brings
// it in with one call, and the pages stay once it is unlocked. Best effort: a range past
// the working-set quota is refused and then faults in page by page as before.
void populate_memory(void* data, std::size_t size) noexcept {
    constexpr std::uintptr_t page = 4096;
    if (const std::optional<PageRange> pages = pages_to_populate(data, size, page)) {
        if (VirtualLock(pages->start, pages->size) != 0) {
            VirtualUnlock(pages->start, pages->size);
        }
    }
}

// The heap gives no say: it hands free space back in 64 KiB steps (Wine's as well). The readers
// keep what they allocate for a small part near the part's size instead.
void keep_freed_memory_for_reuse() noexcept {}

namespace {

constexpr int utf16le = 1200;

// The code pages that .xls declares by a number Windows converts under another one.
UINT windows_codepage(int codepage) {
    switch (codepage) {
    case 367:
        return 20127;  // US-ASCII
    // A system without GB18030's table (Wine has none) still has GBK's, which is the same
    // for every one- and two-byte character; only four-byte ones are then lost.
    case 54936: return IsValidCodePage(54936) != 0 ? 54936 : 936;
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

bool can_decode_codepage(int codepage) {
    return has_own_table(codepage) || codepage == utf16le || IsValidCodePage(windows_codepage(codepage)) != 0;
}

std::optional<std::string> decode_codepage(int codepage, std::string_view bytes) {
    if (std::optional<std::string> text = decode_by_own_table(codepage, bytes)) {
        return text;
    }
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

bool standard_error_is_terminal() {
    return _isatty(_fileno(stderr)) != 0;
}

std::string encode_gb18030(std::string_view utf8) {
    const UINT gb18030 = windows_codepage(54936);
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
    // Code page 54936 takes no flags and no default character (936 needs none either).
    const int out_len = WideCharToMultiByte(gb18030, 0, wide.data(), wide_len, nullptr, 0, nullptr, nullptr);
    if (out_len <= 0) {
        throw std::runtime_error("cannot encode text in GB18030");
    }
    std::string out(static_cast<std::size_t>(out_len), '\0');
    WideCharToMultiByte(gb18030, 0, wide.data(), wide_len, out.data(), out_len, nullptr, nullptr);
    return out;
}

}  // namespace platform

#include <iconv.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/codepage_tables.hpp"
#include "platform/page_range.hpp"
#include "platform/platform.hpp"

namespace platform {

std::size_t physical_memory_bytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page_size = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || page_size <= 0) {
        return std::size_t{4} << 30U;
    }
    return static_cast<std::size_t>(pages) * static_cast<std::size_t>(page_size);
}

void populate_memory(void* data, std::size_t size) noexcept {
#if defined(__linux__)
    constexpr int populate_write = 23;  // MADV_POPULATE_WRITE, newer than some system headers
    static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGE_SIZE));
    if (const std::optional<PageRange> pages = pages_to_populate(data, size, page)) {
        static_cast<void>(madvise(pages->start, pages->size, populate_write));
    }
#else
    static_cast<void>(data);
    static_cast<void>(size);
#endif
}

void keep_freed_memory_for_reuse() noexcept {
#if defined(__GLIBC__)
    // Blocks up to a few MiB (read buffers, CSV blocks, a small file's table) come
    // from the heap and stay there; the table blocks of a large file are mapped and
    // returned when it is done.
    constexpr int mapped_from = 4 << 20;
    constexpr int trimmed_above = 32 << 20;
    static_cast<void>(mallopt(M_MMAP_THRESHOLD, mapped_from));
    static_cast<void>(mallopt(M_TRIM_THRESHOLD, trimmed_above));
#endif
}

namespace {

std::string iconv_name(int codepage) {
    switch (codepage) {
    case 936: return "GBK";
    case 950: return "BIG5";
    case 932: return "CP932";
    case 949: return "CP949";
    case 1200: return "UTF-16LE";
    case 367: return "ASCII";
    case 437: return "CP437";
    case 850: return "CP850";
    case 65001: return "UTF-8";
    case 54936: return "GB18030";
    default: return "CP" + std::to_string(codepage);
    }
}

class Converter {
public:
    Converter(const char* to, const std::string& from) : handle_(iconv_open(to, from.c_str())) {}
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    Converter(Converter&&) = delete;
    Converter& operator=(Converter&&) = delete;
    ~Converter() {
        if (valid()) {
            iconv_close(handle_);
        }
    }
    bool valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }  // NOLINT(performance-no-int-to-ptr)
    iconv_t get() const { return handle_; }

private:
    iconv_t handle_;
};

// Converts all of `bytes`; a sequence that does not convert gives `replacement`
// for its first byte, and conversion goes on after it.
std::string convert_all(const Converter& converter, std::string_view bytes, std::string_view replacement) {
    std::string out;
    out.reserve(bytes.size() * 2);
    std::string buffer(std::clamp<std::size_t>(bytes.size() * 2, 4096, std::size_t{64} * 1024), '\0');
    // iconv takes a non-const input pointer for historical reasons; it does not write through it.
    char* in = const_cast<char*>(bytes.data());  // NOLINT(cppcoreguidelines-pro-type-const-cast)
    std::size_t in_left = bytes.size();
    while (in_left > 0) {
        char* dst = buffer.data();
        std::size_t dst_left = buffer.size();
        const std::size_t result = iconv(converter.get(), &in, &in_left, &dst, &dst_left);
        out.append(buffer.data(), buffer.size() - dst_left);
        if (result == static_cast<std::size_t>(-1)) {
            if (errno == E2BIG) {
                continue;
            }
            out.append(replacement);
            ++in;
            --in_left;
            iconv(converter.get(), nullptr, nullptr, nullptr, nullptr);
        }
    }
    // Some converters (1255, 1258) hold the last letter back in case an accent
    // follows; the final call makes them give it out.
    char* dst = buffer.data();
    std::size_t dst_left = buffer.size();
    iconv(converter.get(), nullptr, nullptr, &dst, &dst_left);
    out.append(buffer.data(), buffer.size() - dst_left);
    return out;
}

}  // namespace

bool can_decode_codepage(int codepage) {
    return has_own_table(codepage) || Converter("UTF-8", iconv_name(codepage)).valid();
}

std::optional<std::string> decode_codepage(int codepage, std::string_view bytes) {
    if (std::optional<std::string> text = decode_by_own_table(codepage, bytes)) {
        return text;
    }
    const Converter converter("UTF-8", iconv_name(codepage));
    if (!converter.valid()) {
        return std::nullopt;
    }
    return convert_all(converter, bytes, "\xEF\xBF\xBD");  // U+FFFD
}

bool standard_error_is_terminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

std::string encode_gb18030(std::string_view utf8) {
    const Converter converter("GB18030", "UTF-8");
    if (!converter.valid()) {
        throw std::runtime_error("iconv cannot encode GB18030");
    }
    return convert_all(converter, utf8, "\x84\x31\xA4\x37");  // U+FFFD
}

}  // namespace platform

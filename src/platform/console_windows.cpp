#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <iostream>
#include <optional>
#include <streambuf>
#include <string>

#include "platform/console.hpp"
#include "platform/wide_text.hpp"

namespace platform {
namespace {

bool is_console(HANDLE handle) {
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

// The length of the longest prefix of `bytes` that ends on a whole UTF-8 sequence.
std::size_t whole_sequences(const std::string& bytes) {
    std::size_t end = bytes.size();
    for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
        const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if ((byte & 0xC0U) == 0x80U) {
            continue;  // a continuation byte: look further back for the lead
        }
        const std::size_t length = byte >= 0xF0U ? 4 : byte >= 0xE0U ? 3 : byte >= 0xC0U ? 2 : 1;
        if (length > back) {
            end = bytes.size() - back;
        }
        break;
    }
    return end;
}

// Writes UTF-8 to a console as UTF-16, holding back a character cut in two.
class ConsoleBuffer : public std::streambuf {
public:
    explicit ConsoleBuffer(HANDLE console) : console_(console) {}
    ConsoleBuffer(const ConsoleBuffer&) = delete;
    ConsoleBuffer& operator=(const ConsoleBuffer&) = delete;
    ConsoleBuffer(ConsoleBuffer&&) = delete;
    ConsoleBuffer& operator=(ConsoleBuffer&&) = delete;
    ~ConsoleBuffer() override { write_whole(); }

protected:
    int_type overflow(int_type c) override {
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            pending_.push_back(traits_type::to_char_type(c));
            if (pending_.size() >= chunk) {
                write_whole();
            }
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* bytes, std::streamsize count) override {
        pending_.append(bytes, static_cast<std::size_t>(count));
        if (pending_.size() >= chunk) {
            write_whole();
        }
        return count;
    }
    int sync() override {
        write_whole();
        return 0;
    }

private:
    static constexpr std::size_t chunk = 8192;

    void write_whole() {
        const std::size_t end = whole_sequences(pending_);
        if (end == 0) {
            return;
        }
        const std::wstring wide = wide_from_utf8(std::string_view(pending_).substr(0, end));
        DWORD written = 0;
        WriteConsoleW(console_, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        pending_.erase(0, end);
    }

    HANDLE console_;
    std::string pending_;
};

// Discards everything: a GUI program started without a console has nowhere to write.
class NullBuffer : public std::streambuf {
protected:
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char* /*bytes*/, std::streamsize count) override { return count; }
};

// One standard stream: a console gets a ConsoleBuffer, a file or a pipe the bytes in binary
// mode (no CR added, no re-coding by the C runtime), no handle at all a NullBuffer. What is
// written through the C stream (the log lines) reaches a console in UTF-8 and whole lines:
// unbuffered, the runtime would hand a character over in pieces.
class Stream {
public:
    Stream(std::ostream& stream, DWORD which, std::FILE* file) : stream_(stream), previous_(stream.rdbuf()) {
        HANDLE handle = GetStdHandle(which);
        if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
            stream_.rdbuf(&null_);
            return;
        }
        std::fflush(file);
        _setmode(_fileno(file), _O_BINARY);
        if (is_console(handle)) {
            SetConsoleOutputCP(CP_UTF8);
            std::setvbuf(file, nullptr, _IOFBF, line_buffer);
            console_.emplace(handle);
            stream_.rdbuf(&*console_);
        }
    }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    Stream(Stream&&) = delete;
    Stream& operator=(Stream&&) = delete;
    ~Stream() {
        stream_.flush();
        stream_.rdbuf(previous_);
    }

private:
    static constexpr std::size_t line_buffer = std::size_t{1} << 16U;

    std::ostream& stream_;
    std::streambuf* previous_;
    std::optional<ConsoleBuffer> console_;
    NullBuffer null_;
};

// A GUI program has no standard handles unless its parent redirected them; started from a
// console it takes that one's.
void attach_parent_console() {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    const bool missing = out == nullptr || out == INVALID_HANDLE_VALUE || err == nullptr || err == INVALID_HANDLE_VALUE;
    if (!missing || AttachConsole(ATTACH_PARENT_PROCESS) == 0) {
        return;
    }
    HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE) {
        return;
    }
    // The C runtime set its streams up at start, without a console to write to.
    if (out == nullptr || out == INVALID_HANDLE_VALUE) {
        SetStdHandle(STD_OUTPUT_HANDLE, console);
        [[maybe_unused]] const std::FILE* reopened = std::freopen("CONOUT$", "w", stdout);
    }
    if (err == nullptr || err == INVALID_HANDLE_VALUE) {
        SetStdHandle(STD_ERROR_HANDLE, console);
        [[maybe_unused]] const std::FILE* reopened = std::freopen("CONOUT$", "w", stderr);
    }
}

}  // namespace

struct Utf8Console::Streams {
    Stream out{std::cout, STD_OUTPUT_HANDLE, stdout};
    Stream err{std::cerr, STD_ERROR_HANDLE, stderr};
};

Utf8Console::Utf8Console() {
    std::ios::sync_with_stdio(false);
    attach_parent_console();
    streams_ = std::make_unique<Streams>();
}

Utf8Console::~Utf8Console() = default;

}  // namespace platform

/*
 * Starts a program through CreateProcessW with its standard streams bound to inheritable handles:
 * input comes from NUL, and output and error go to files in a temporary folder. The UTF-8
 * arguments are widened and quoted into a single command line, which the child splits back apart.
 * Handle closes this process's copies before the files are read back, after the child has ended.
 * this_program asks for its own module path, growing the buffer until it fits, and under_wine
 * looks for a function that only Wine's ntdll exports.
 */
#include <windows.h>

#include <stdexcept>
#include <utility>

#include "conversion/temp_folder.hpp"
#include "support/process.hpp"

namespace test_support {
namespace {

// Reads the bytes as UTF-8 by passing them through a char8_t string, whatever the active code page
// is.
std::wstring wide(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end())).wstring();
}

// Quotes one argument so that the child's CommandLineToArgvW gives it back unchanged.
void append_quoted(std::wstring& line, const std::wstring& argument) {
    // An argument with no blank or quote goes in bare. An empty one must be quoted, or it would
    // vanish from the child's argument list.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += argument;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes double only before a quote.
        line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

// Owns one handle and closes it when destroyed. Both a null handle and INVALID_HANDLE_VALUE count
// as none, so neither failure value is ever closed.
class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    Handle(Handle&&) = delete;
    Handle& operator=(Handle&&) = delete;
    ~Handle() {
        if (valid()) {
            CloseHandle(handle_);
        }
    }
    bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

HANDLE inheritable_file(const std::filesystem::path& path, DWORD access, DWORD disposition) {
    // bInheritHandle is TRUE so the child can receive these handles through STARTUPINFO.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

ProcessResult run_process(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                          const std::function<void(long)>& while_running) {
    const TempFolder capture;
    const auto out_path = capture.path() / "out";
    const auto err_path = capture.path() / "err";
    ProcessResult result;
    {
        const Handle input(inheritable_file(L"NUL", GENERIC_READ, OPEN_EXISTING));
        const Handle out(inheritable_file(out_path, GENERIC_WRITE, CREATE_ALWAYS));
        const Handle err(inheritable_file(err_path, GENERIC_WRITE, CREATE_ALWAYS));
        if (!input.valid() || !out.valid() || !err.valid()) {
            throw std::runtime_error("cannot open the child's standard streams");
        }
        std::wstring line;
        append_quoted(line, program.wstring());
        for (const auto& argument : arguments) {
            line += L' ';
            append_quoted(line, wide(argument));
        }
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = input.get();
        startup.hStdOutput = out.get();
        startup.hStdError = err.get();
        PROCESS_INFORMATION process{};
        // Inheritance is turned on so the three standard handles reach the child. The program is
        // named outright, so no search takes place.
        if (CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                           &process) == 0) {
            throw std::runtime_error("CreateProcessW failed for " + program.string());
        }
        const Handle thread(process.hThread);
        const Handle child(process.hProcess);
        if (while_running) {
            while_running(static_cast<long>(process.dwProcessId));
        }
        // Waits with no time limit, so a child that never exits blocks the test.
        WaitForSingleObject(child.get(), INFINITE);
        DWORD code = 0;
        // If the exit code cannot be read, exit_code stays -1; signal is never set on this
        // platform.
        if (GetExitCodeProcess(child.get(), &code) != 0) {
            result.exit_code = static_cast<int>(code);
        }
    }
    result.out = read_bytes(out_path);
    result.err = read_bytes(err_path);
    return result;
}

std::filesystem::path this_program() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        // A length equal to the buffer size means the path was cut off, so the buffer doubles and
        // the call repeats.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

bool under_wine() {
    // Wine's ntdll exports its version; Windows' does not.
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace test_support

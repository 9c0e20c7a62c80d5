/*
 * Rebuilds the arguments from the UTF-16 command line, converting each one to UTF-8. If the system
 * cannot split that line, argv is used as given.
 */
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <memory>
#include <span>

#include "platform/arguments.hpp"
#include "platform/wide_text.hpp"

namespace platform {

std::vector<std::string> utf8_arguments(int argc, char** argv) {
    int count = 0;
    // LocalFree releases the array that CommandLineToArgvW allocates, however the function
    // returns.
    const std::unique_ptr<LPWSTR, decltype(&LocalFree)> wide(CommandLineToArgvW(GetCommandLineW(), &count), &LocalFree);
    if (!wide) {
        const std::span<char*> given(argv, static_cast<std::size_t>(argc));
        return {given.begin(), given.end()};
    }
    std::vector<std::string> arguments;
    for (const wchar_t* argument : std::span(wide.get(), static_cast<std::size_t>(count))) {
        arguments.push_back(utf8_from_wide(argument));
    }
    return arguments;
}

}  // namespace platform

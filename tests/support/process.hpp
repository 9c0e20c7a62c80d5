// Runs a program with an argument vector (no shell, so no quoting to get wrong) and
// collects its exit status, standard output and standard error. Tests only.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace test_support {

struct ProcessResult {
    int exit_code = -1;  // -1 when the process did not exit normally
    int signal = 0;      // the signal that ended it, if one did (never on Windows)
    std::string out;
    std::string err;
};

// Standard input is empty; output and error go to files so that neither can fill a
// pipe and stall the child. Arguments are UTF-8. `while_running` is called with the
// child's process id once it runs (to signal it, say).
ProcessResult run_process(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                          const std::function<void(long)>& while_running = {});

// The running test program itself, to start a copy of it as a child.
std::filesystem::path this_program();

// Whether the tests run under Wine, which lacks some of Windows (code page 54936, say).
bool under_wine();

}  // namespace test_support

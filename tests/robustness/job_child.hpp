// The test program doubles as an unprivileged child: started as
// "<program> --job-as-child <path>" it runs the job once on <path> with a
// capturing logger and prints each record as "<level> <message>" on a line of
// its own, instead of running the tests. Its exit status is the job's result.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace robustness {

inline constexpr std::string_view job_child_flag = "--job-as-child";

int run_job_as_child(const char* path);

struct LoggedLine {
    int level = 0;
    std::string message;
};

// Reads back what run_job_as_child printed.
std::vector<LoggedLine> parse_child_output(std::string_view out);

}  // namespace robustness

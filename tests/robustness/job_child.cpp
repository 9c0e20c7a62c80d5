/*
 * Runs one conversion job in a child process and reads its log back in the parent.
 * run_job_as_child uses a capturing logger, sends the trace straight to stderr, prints each record
 * to stdout as "<level> <message>" and returns the job result as the exit status.
 * parse_child_output turns that stdout back into LoggedLine values.
 */
#include "job_child.hpp"

#include <iostream>
#include <sstream>

#include "conversion/capture_handler.hpp"
#include "conversion/job.hpp"

namespace robustness {

int run_job_as_child(const char* path) {
    test_support::CapturedLogger captured("robustness_child");
    std::ostringstream preview;
    const conversion::JobResult result = conversion::run_job(path, captured.logger(), preview, std::cerr);
    for (const auto& record : captured.records()) {
        std::cout << record.level << ' ' << record.message << '\n';
    }
    std::cout.flush();
    return static_cast<int>(result);
}

std::vector<LoggedLine> parse_child_output(std::string_view out) {
    std::vector<LoggedLine> lines;
    std::istringstream in{std::string(out)};
    std::string line;
    // Lines without a space are skipped; the text before the first space must parse as an int.
    while (std::getline(in, line)) {
        const auto space = line.find(' ');
        if (space == std::string::npos) {
            continue;
        }
        lines.push_back({std::stoi(line.substr(0, space)), line.substr(space + 1)});
    }
    return lines;
}

}  // namespace robustness

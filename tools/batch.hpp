// Converting the inputs of one command line, one after the other or on several
// threads, with the report, the progress line and the closing summary.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "cli_options.hpp"
#include "input_files.hpp"
#include "logging/logging.hpp"

namespace cli {

inline constexpr int exit_converted = 0;
inline constexpr int exit_failed = 1;
inline constexpr int exit_usage = 2;

struct BatchCounts {
    std::size_t converted = 0;
    std::size_t failed = 0;
    bool interrupted = false;
};

// Converts `files` as `options` say. Without any option the files are converted
// in turn exactly as the window converts them, and nothing is added to what the
// program writes.
BatchCounts run_batch(const std::vector<InputFile>& files, const Options& options, logging::Logger& logger,
                      std::ostream& out, std::ostream& err);

// The closing summary line of a batch.
std::string summary_line(const BatchCounts& counts, double seconds);

}  // namespace cli

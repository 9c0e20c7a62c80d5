// The --report file: one JSON object per line for each input, written as each
// file ends, so that a script can follow a batch and resume it.
#pragma once

#include <fstream>
#include <mutex>
#include <string>
#include <string_view>

#include "conversion/job.hpp"

namespace cli {

// `text` as a JSON string, quotes included. Paths are bytes: a byte that is not
// part of valid UTF-8 becomes the lone surrogate \udcXX (XX the byte), which
// Python reads back with the "surrogateescape" error handler.
std::string json_string(std::string_view text);

// One report line (without its line end).
std::string report_line(std::string_view path, const conversion::JobOutcome& outcome, double seconds);

class ReportFile {
public:
    // Appends to `path`; throws workbook::Error (write_failed) when it cannot be opened.
    explicit ReportFile(const std::string& path);

    // Thread-safe; the line is on disk when this returns.
    void write(std::string_view path, const conversion::JobOutcome& outcome, double seconds);

private:
    std::mutex mutex_;
    std::ofstream out_;
};

}  // namespace cli

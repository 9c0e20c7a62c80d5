// The conversion job's steps that need no window: check the name, read the
// first worksheet, show it on standard output, write the CSV, and log each stage.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "logging/logging.hpp"

namespace conversion {

// Follows the workbook's base name in the output file's name.
inline constexpr std::string_view output_suffix = "(转档成功。请勿开启档案，开启会造成编码异常。).csv";

// The path less a final ".xls" or ".xlsx" (case-sensitive), or nothing when the
// path ends neither in "xls" nor in "xlsx" or the base name would be empty.
std::optional<std::string> check_file(std::string_view path);

// Elapsed seconds as the job reports them: rounded to the hundredth, half to even,
// shortest text, at least one digit after the point ("0.0", "2.5", "61.24").
std::string elapsed_text(double seconds);

enum class JobResult {
    converted,        // the CSV was written
    wrong_extension,  // the name failed the check; nothing was read or written
    failed,           // reading or writing failed; no CSV was left behind
};

// Runs the job on `path`, logging through `logger`. The table's preview goes to
// `preview` (standard output); a failure's kind, description and trace go to
// `trace` (standard error).
JobResult run_job(std::string_view path, logging::Logger& logger, std::ostream& preview, std::ostream& trace);

}  // namespace conversion

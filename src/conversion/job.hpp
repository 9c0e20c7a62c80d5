// The conversion job's steps that need no window: check the name, read the
// chosen worksheet (the first by default), show it on standard output, write the CSV, and log each stage.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/workbook_name.hpp"
#include "csv/csv_encoding.hpp"
#include "csv/replacing_file.hpp"
#include "logging/logging.hpp"
#include "workbook/read.hpp"

namespace conversion {

// Follows the workbook's base name in the output file's name.
inline constexpr std::string_view output_suffix = "(转档成功。请勿开启档案，开启会造成编码异常。).csv";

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

// One conversion as the command line asks for it; the defaults are the window's.
struct JobRequest {
    std::string input;  // UTF-8, as the log lines name it
    // Outputs are named base + output_suffix, or base + "_" + sheet name +
    // output_suffix for each sheet of all_sheets.
    std::string base;
    // Instead: exactly this file, or "-" for `csv_out`.
    std::optional<std::string> output_file;
    workbook::SheetChoice sheet;
    bool all_sheets = false;
    csv::WriteOptions format;
    bool preview = true;
    std::size_t memory_budget = 0;  // per read; 0 for the default
    // Jobs that run at once may share one budget. A read that it stops as too
    // large calls `read_alone`, which returns once the read may have the memory to
    // itself, and is read once more with a budget of its own: so whether a file
    // converts never depends on what else ran beside it.
    workbook::MemoryBudget* shared_budget = nullptr;
    std::function<void()> read_alone;
    workbook::ReadProgress* progress = nullptr;  // each read's way through its worksheet; null for no one
};

struct JobOutcome {
    JobResult result = JobResult::failed;
    std::vector<std::string> outputs;  // the files written
    std::size_t rows = 0;              // over every sheet written
    std::size_t columns = 0;           // of the widest sheet
    std::string kind;                  // of a failure
    std::string message;               // of a failure: the line that was logged
};

// Reads and writes as `request` says, logging as run_job does (once per sheet).
// `csv_out` takes the CSV when the output file is "-".
JobOutcome convert(const JobRequest& request, logging::Logger& logger, std::ostream& preview, std::ostream& trace,
                   std::ostream& csv_out);

// A conversion whose CSV waits beside its target for its commit, so that the
// caller can commit many at once while the next files convert.
struct StagedJob {
    JobOutcome outcome;                               // so far: failed, or what convert gave when nothing waits
    bool written = false;                             // a CSV waits for its commit
    std::unique_ptr<csv::ReplacingFile> uncommitted;  // that CSV, until the caller takes it to commit it
    std::string output;
    double write_seconds = 0;
    std::size_t rows = 0;
    std::size_t columns = 0;
};

// convert, except that a single sheet written to a file is left uncommitted:
// the caller commits `uncommitted` (ReplacingFile::commit or its steps) and
// then calls finish_staged. What is logged until then is what convert logs
// before the commit.
StagedJob convert_staged(const JobRequest& request, logging::Logger& logger, std::ostream& preview, std::ostream& trace,
                         std::ostream& csv_out);

// Ends a staged job as convert would have, once its commit has been tried:
// `failure` is what the commit threw (null when it succeeded), `commit_seconds`
// how long it took. Logs the written file's lines, or the failure with its trace.
JobOutcome finish_staged(StagedJob staged, const std::exception_ptr& failure, double commit_seconds,
                         logging::Logger& logger, std::ostream& trace);

// The output name of a sheet for all_sheets: characters that Windows forbids in
// file names become '_'.
std::string sheet_output(std::string_view base, std::string_view sheet_name);

}  // namespace conversion

/*
 * Converts workbook sheets to CSV. read_table reads a sheet and may retry without the shared
 * memory budget. convert_sheet writes the result, either through a CsvStream filled during the
 * read or from the finished table. Each failure becomes a Chinese log line, a traceback on the
 * trace stream, and a failed outcome. convert_staged and finish_staged split one single-sheet
 * conversion around a commit made by the caller. run_job checks the file name and converts one
 * sheet.
 */
#include "conversion/job.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "csv/csv_stream.hpp"
#include "csv/csv_writer.hpp"
#include "logging/program_logging.hpp"
#include "platform/utf8_path.hpp"
#include "preview/preview.hpp"
#include "workbook/error.hpp"
#include "workbook/read.hpp"

namespace conversion {
namespace {

using Clock = std::chrono::steady_clock;

// Measured on the steady clock, so a change to the wall clock cannot make the result negative.
std::string seconds_since(Clock::time_point start) {
    return elapsed_text(std::chrono::duration<double>(Clock::now() - start).count());
}

// Only picks the word in the traceback's stage line.
enum class Stage { reading, writing };

// What standard error gets of a failure: enough to find it without a debugger.
struct Failure {
    std::string kind;
    std::string message;             // one Chinese line that names the file
    std::vector<std::string> trace;  // innermost first
};

// For example, "  stage: reading a.xlsx", then the kind, the description, and one "  at:" line per
// trace entry.
std::string trace_text(const Failure& failure, Stage stage, std::string_view file) {
    std::string text = "Traceback (conversion failed):\n";
    text.append("  stage: ").append(stage == Stage::reading ? "reading " : "writing ").append(file).append("\n");
    text.append("  kind: ").append(failure.kind).append("\n");
    text.append("  description: ").append(failure.message).append("\n");
    for (const auto& where : failure.trace) {
        text.append("  at: ").append(where).append("\n");
    }
    return text;
}

// Describes the exception being handled; call only from inside a catch block.
Failure describe_current_exception(const std::string& file) {
    workbook::Error error = workbook::current_error();
    // The log line must name the file even when the thrower did not know it.
    if (error.path().empty()) {
        error.set_path(file);
    }
    // The message is the error's own message, after the path was filled in above.
    return {std::string(workbook::kind_name(error.kind())), error.message(), error.trace()};
}

// Call only from inside a catch block.
Failure report_failure(logging::Logger& logger, std::ostream& trace, Stage stage, const std::string& file) {
    Failure failure = describe_current_exception(file);
    logger.error("转档失败：" + failure.message);
    // The flush makes the traceback appear even if the process ends soon after.
    trace << trace_text(failure, stage, file) << std::flush;
    return failure;
}

// Outputs, rows and columns from earlier sheets are kept, so an all-sheets run still lists what it
// wrote before the failure.
void fail(JobOutcome& outcome, const Failure& failure) {
    outcome.result = JobResult::failed;
    outcome.kind = failure.kind;
    outcome.message = "转档失败：" + failure.message;
}

// Says what a file with an Excel name really was: "这个 .xls 档案其实是网页（HTML），已转换其中的表格".
std::string disguise_line(const std::string& input, const std::string& found) {
    const std::optional<std::string> base = check_file(input);
    // For "book.xls", check_file gives "book", and the rest of the name is ".xls". A name that
    // check_file rejects gets the generic wording.
    const std::string file = base ? "这个 " + input.substr(base->size()) + " 档案" : std::string("这个档案");
    return file + "其实是" + found + "，已转换其中的表格";
}

// A developer's switch that forces the readings of an .xlsx part or XML spreadsheet (read_paths.hpp);
// the usual readings when it is not set or not understood.
workbook::PathChoice path_choice_from_environment() {
    const char* value = std::getenv(workbook::path_choice_variable);  // NOLINT(concurrency-mt-unsafe): read only
    // An unparsable value falls back to the default choice instead of failing the job.
    return value != nullptr ? workbook::parse_path_choice(value).value_or(workbook::PathChoice{})
                            : workbook::PathChoice{};
}

// Only the request-wide settings are filled in here; read_table adds the per-read pointers.
workbook::ReadOptions read_options(const JobRequest& request, const workbook::SheetChoice& sheet) {
    workbook::ReadOptions options;
    options.memory_budget = request.memory_budget;
    options.sheet = sheet;
    options.progress = request.progress;
    options.path = path_choice_from_environment();
    return options;
}

workbook::Table read_table(const JobRequest& request, const workbook::SheetChoice& sheet, std::string& found,
                           workbook::ReadPaths& paths, csv::CsvStream* stream) {
    const auto path = platform::path_from_utf8(request.input);
    workbook::ReadOptions options = read_options(request, sheet);
    options.found = &found;
    options.paths = &paths;
    options.stream = stream;
    // Without a shared budget there is a single attempt, and any error propagates.
    if (request.shared_budget == nullptr) {
        return workbook::read_sheet(path, options);
    }
    try {
        options.shared_budget = request.shared_budget;
        return workbook::read_sheet(path, options);
    } catch (const workbook::Error& error) {
        // A retry happens only for too_large when a read_alone hook exists. Every other error is
        // rethrown as it is.
        if (error.kind() != workbook::ErrorKind::too_large || !request.read_alone) {
            throw;
        }
    }
    // Before the lone read, the partial state of the first attempt is dropped. Cleared paths mean
    // describe reports only the second attempt's readings. A reset stream means rows already
    // streamed are not written twice.
    request.read_alone();
    options.shared_budget = nullptr;
    paths.parts.clear();
    if (stream != nullptr) {
        stream->reset();
    }
    return workbook::read_sheet(path, options);
}

void log_written(logging::Logger& logger, const std::string& output, double seconds) {
    logger.log(logging::levels::good, "你的文件已经成功转档为utf8格式的csv档案");
    logger.warning("转出档案:" + output);
    logger.warning("转出成功：共使用" + elapsed_text(seconds) + "秒转出文件");
}

// Rows add up across sheets; columns keep the widest sheet.
void add_sheet(JobOutcome& outcome, const std::string& output, std::size_t rows, std::size_t columns) {
    outcome.outputs.push_back(output);
    outcome.rows += rows;
    outcome.columns = std::max(outcome.columns, columns);
}

// Reads one sheet and writes it to `output`; false when either failed. With
// `staged`, a CSV file is left there uncommitted, and nothing is logged of it yet.
bool convert_sheet(const JobRequest& request, const workbook::SheetChoice& sheet, const std::string& output,
                   logging::Logger& logger, std::ostream& preview, std::ostream& trace, std::ostream& csv_out,
                   JobOutcome& outcome, StagedJob* staged = nullptr) {
    workbook::Table table;
    workbook::ReadPaths paths;
    // A large worksheet's CSV is written while it is read, where its rows allow.
    std::optional<csv::CsvStream> stream;
    // "-" sends the CSV to csv_out, so no file stream is opened.
    if (output != "-") {
        stream.emplace(platform::path_from_utf8(output), request.format);
    }
    try {
        const auto t0 = Clock::now();
        logger.info("正在读取文件…");
        std::string found;
        try {
            table = read_table(request, sheet, found, paths, stream ? &*stream : nullptr);
        } catch (workbook::Error& error) {
            if (!paths.parts.empty()) {
                // The context is added before the rethrow, so the traceback names the readings
                // that were tried.
                error.add_context("read by: " + paths.describe());
            }
            throw;
        }
        if (!paths.parts.empty()) {
            logger.debug("读取路径：" + paths.describe());
        }
        if (request.preview) {
            workbook::render_preview(table, preview);
            preview.flush();
        }
        if (!found.empty()) {
            logger.info(disguise_line(request.input, found));
        }
        logger.info("读取完毕：共花了" + seconds_since(t0) + "秒");
    } catch (...) {
        // This catch is the required context for report_failure, and it catches any exception
        // type.
        fail(outcome, report_failure(logger, trace, Stage::reading, request.input));
        return false;
    }

    try {
        const auto t1 = Clock::now();
        logger.info("文件转档中…");
        // The table holds only the first and last rows once they were streamed.
        const auto uncommitted = [&] {
            // This is reached only for a file output, so the stream exists. A stream that got
            // every row is finished; otherwise the whole table is written, since it then holds all
            // rows.
            return stream->complete() ? stream->finish()
                                      : csv::write_uncommitted(table, platform::path_from_utf8(output), request.format);
        };
        if (output == "-") {
            csv::write_stream(table, csv_out, request.format);
        } else if (staged != nullptr) {
            // The function returns before logging and counting; finish_staged does both after the
            // commit.
            staged->uncommitted = uncommitted();
            staged->written = true;
            staged->output = output;
            staged->write_seconds = std::chrono::duration<double>(Clock::now() - t1).count();
            staged->rows = table.row_count();
            staged->columns = table.column_count();
            return true;
        } else {
            uncommitted()->commit();
        }
        // The time covers both the write and the commit.
        log_written(logger, output, std::chrono::duration<double>(Clock::now() - t1).count());
    } catch (...) {
        fail(outcome, report_failure(logger, trace, Stage::writing, output));
        return false;
    }
    add_sheet(outcome, output, table.row_count(), table.column_count());
    return true;
}

}  // namespace

std::string sheet_output(std::string_view base, std::string_view sheet_name) {
    std::string name(sheet_name);
    for (char& c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // Control bytes and the characters listed here become '_'. Bytes 0x80 and above pass, so
        // UTF-8 sheet names are kept. For example, base "book" and sheet "a/b" give "book_a_b"
        // plus the suffix.
        if (byte < 0x20 || std::string_view(R"(<>:"/\|?*)").find(c) != std::string_view::npos) {
            c = '_';
        }
    }
    return std::string(base) + "_" + name + std::string(output_suffix);
}

JobOutcome convert(const JobRequest& request, logging::Logger& logger, std::ostream& preview, std::ostream& trace,
                   std::ostream& csv_out) {
    JobOutcome outcome;
    if (!request.all_sheets) {
        const std::string output = request.output_file.value_or(request.base + std::string(output_suffix));
        if (convert_sheet(request, request.sheet, output, logger, preview, trace, csv_out, outcome)) {
            outcome.result = JobResult::converted;
        }
        return outcome;
    }
    std::vector<std::string> names;
    try {
        // The names are read with a default sheet choice, and a failure there counts as a reading
        // failure.
        names = workbook::sheet_names(platform::path_from_utf8(request.input), read_options(request, {}));
    } catch (...) {
        fail(outcome, report_failure(logger, trace, Stage::reading, request.input));
        return outcome;
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        workbook::SheetChoice sheet;
        // Positions are 1-based.
        sheet.position = i + 1;
        if (!convert_sheet(request, sheet, sheet_output(request.base, names[i]), logger, preview, trace, csv_out,
                           outcome)) {
            // The first failing sheet ends the run; later sheets are not tried.
            return outcome;
        }
    }
    outcome.result = JobResult::converted;
    return outcome;
}

StagedJob convert_staged(const JobRequest& request, logging::Logger& logger, std::ostream& preview, std::ostream& trace,
                         std::ostream& csv_out) {
    StagedJob staged;
    const std::string output = request.output_file.value_or(request.base + std::string(output_suffix));
    // These cases cannot be staged. They run whole, and `written` stays false, so finish_staged
    // passes the outcome through unchanged.
    if (request.all_sheets || output == "-") {
        staged.outcome = convert(request, logger, preview, trace, csv_out);
        return staged;
    }
    // The result is not needed here: a failure is already recorded in the outcome and leaves
    // `written` false.
    convert_sheet(request, request.sheet, output, logger, preview, trace, csv_out, staged.outcome, &staged);
    return staged;
}

JobOutcome finish_staged(StagedJob staged, const std::exception_ptr& failure, double commit_seconds,
                         logging::Logger& logger, std::ostream& trace) {
    JobOutcome outcome = std::move(staged.outcome);
    // With nothing staged, the outcome is whatever convert_sheet or convert left.
    if (!staged.written) {
        return outcome;
    }
    try {
        if (failure) {
            // Rethrowing puts the commit's exception inside a catch block, so report_failure can
            // describe it.
            std::rethrow_exception(failure);
        }
        log_written(logger, staged.output, staged.write_seconds + commit_seconds);
    } catch (...) {
        fail(outcome, report_failure(logger, trace, Stage::writing, staged.output));
        return outcome;
    }
    add_sheet(outcome, staged.output, staged.rows, staged.columns);
    outcome.result = JobResult::converted;
    return outcome;
}

JobResult run_job(std::string_view path, logging::Logger& logger, std::ostream& preview, std::ostream& trace) {
    // The ending must be lowercase ".xls" or ".xlsx" and must leave a non-empty base, so "a.XLSX"
    // and ".xls" are both rejected.
    const auto base = check_file(path);
    if (!base) {
        logger.error("档名：" + std::string(path));
        logger.error("检测异常：选择的文件格式(非xlsx或xls)错误。");
        return JobResult::wrong_extension;
    }
    JobRequest request;
    request.input = std::string(path);
    request.base = *base;
    // The preview stream is also passed as csv_out, which is used only when the output is "-".
    return convert(request, logger, preview, trace, preview).result;
}

}  // namespace conversion

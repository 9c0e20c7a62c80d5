#include "batch.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <ostream>
#include <sstream>
#include <thread>
#include <type_traits>

#include "conversion/job.hpp"
#include "conversion/utf8_path.hpp"
#include "conversion/workbook_name.hpp"
#include "csv/group_commit.hpp"
#include "held_output.hpp"
#include "interrupt_flag.hpp"
#include "json_report.hpp"
#include "memory_admission.hpp"
#include "platform/platform.hpp"
#include "platform/utf8_path.hpp"
#include "progress_line.hpp"
#include "workbook/memory_budget.hpp"
#include "workbook/read_progress.hpp"

namespace cli {
namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

conversion::JobRequest request_for(const InputFile& file, const Options& options) {
    conversion::JobRequest request;
    request.input = file.path;
    request.base = file.base.value_or(std::string());
    if (options.output) {
        request.output_file = *options.output == "-" ? *options.output : conversion::full_path(*options.output);
    }
    request.sheet = options.sheet;
    request.all_sheets = options.all_sheets;
    request.format = options.format;
    request.preview = !options.quiet && options.output != "-";
    return request;
}

// The files of the batch go to the threads in order; each thread converts one at a
// time. With more than one file, a file's CSV is committed by a committer while
// the next converts, and what the file's conversion said is held until then: it
// goes out whole, as it would have without the wait, once the CSV is in place
// (or its commit failed), and only then is the file counted and reported.
class Batch {
public:
    Batch(const std::vector<InputFile>& files, const Options& options, logging::Logger& logger, std::ostream& out,
          std::ostream& err)
        : files_(files),
          options_(options),
          logger_(logger),
          out_(out),
          err_(err),
          budget_(workbook::default_memory_budget()),
          admission_(budget_.limit()) {}

    BatchCounts run(unsigned jobs, ReportFile* report, ProgressLine* progress) {
        report_ = report;
        progress_ = progress;
        const unsigned threads = std::max(1U, std::min<unsigned>(jobs, static_cast<unsigned>(files_.size())));
        if (files_.size() > 1) {
            committer_.emplace();
            platform::keep_freed_memory_for_reuse();
        }
        if (threads == 1) {
            work(/*direct=*/true);
        } else {
            std::vector<std::jthread> workers;
            for (unsigned i = 0; i < threads; ++i) {
                workers.emplace_back([this] { work(/*direct=*/false); });
            }
        }
        if (committer_) {
            committer_->finish();
        }
        counts_.interrupted = interrupt_.raised();
        return counts_;
    }

private:
    void work(bool direct) {
        for (;;) {
            if (interrupt_.raised()) {
                return;
            }
            const std::size_t index = next_.fetch_add(1);
            if (index >= files_.size()) {
                return;
            }
            convert(files_[index], direct);
        }
    }

    void convert(const InputFile& file, bool direct) {
        if (committer_) {
            convert_held(file, direct);
            return;
        }
        const auto start = Clock::now();
        workbook::ReadProgress* reading = started(file, direct);
        conversion::JobOutcome outcome;
        if (!refused(file, logger_, out_, err_, outcome)) {
            outcome = admitted(file, reading, /*shared=*/false, [&](const conversion::JobRequest& request) {
                return conversion::convert(request, logger_, out_, err_, out_);
            });
        }
        count(file, outcome, start);
    }

    // A file whose CSV the committer puts in place.
    void convert_held(const InputFile& file, bool direct) {
        struct Held {
            explicit Held(const logging::Logger& logger) : output(logger) {}
            HeldOutput output;
            conversion::StagedJob job;
        };
        const auto start = Clock::now();
        workbook::ReadProgress* reading = started(file, direct);
        auto held = std::make_shared<Held>(logger_);
        HeldOutput& said = held->output;
        if (!refused(file, said.logger(), said.preview(), said.trace(), held->job.outcome)) {
            held->job = admitted(file, reading, /*shared=*/!direct, [&](const conversion::JobRequest& request) {
                return conversion::convert_staged(request, said.logger(), said.preview(), said.trace(), out_);
            });
        }
        std::unique_ptr<csv::ReplacingFile> written = std::move(held->job.uncommitted);
        committer_->add(std::move(written),
                        [this, &file, held, start](const std::exception_ptr& failure, double seconds) {
                            held->output.release(logger_, out_, err_);
                            const conversion::JobOutcome outcome =
                                conversion::finish_staged(std::move(held->job), failure, seconds, logger_, err_);
                            count(file, outcome, start);
                        });
    }

    // The file on the progress line; the progress of its read, when the line shows it.
    workbook::ReadProgress* started(const InputFile& file, bool direct) {
        // One file at a time: the line can say how far its worksheet is.
        workbook::ReadProgress* reading = direct && progress_ != nullptr ? &reading_ : nullptr;
        if (reading != nullptr) {
            reading->begin(0);  // not the file before's
        }
        if (progress_ != nullptr) {
            progress_->started(file.path, reading);
        }
        return reading;
    }

    // A folder without a workbook, or a name that fails the window's check: its
    // lines and its outcome, nothing read. False for a workbook to convert.
    static bool refused(const InputFile& file, logging::Logger& logger, std::ostream& preview, std::ostream& trace,
                        conversion::JobOutcome& outcome) {
        if (file.empty_folder) {
            outcome.kind = "no workbook";
            outcome.message = "转档失败：文件夹 " + file.path + " 中没有 .xlsx 或 .xls 档案。";
            logger.error(outcome.message);
            return true;
        }
        if (!file.base) {
            // The window's check: its two lines, nothing read.
            outcome.result = conversion::run_job(file.path, logger, preview, trace);
            outcome.kind = "wrong extension";
            outcome.message = "检测异常：选择的文件格式(非xlsx或xls)错误。";
            return true;
        }
        return false;
    }

    void count(const InputFile& file, const conversion::JobOutcome& outcome, Clock::time_point start) {
        const bool converted = outcome.result == conversion::JobResult::converted;
        const double seconds = seconds_since(start);
        const std::lock_guard lock(counts_mutex_);
        ++(converted ? counts_.converted : counts_.failed);
        if (report_ != nullptr) {
            report_->write(file.path, outcome, seconds);
        }
        if (progress_ != nullptr) {
            progress_->finished(converted);
        }
    }

    // What `run` gives for the file's request, once the memory admission lets it in.
    template <typename Run>
    std::invoke_result_t<const Run&, const conversion::JobRequest&> admitted(const InputFile& file,
                                                                             workbook::ReadProgress* reading,
                                                                             bool shared, const Run& run) {
        conversion::JobRequest request = request_for(file, options_);
        request.progress = reading;
        if (options_.output_dir) {
            std::error_code ignored;
            std::filesystem::create_directories(platform::path_from_utf8(request.base).parent_path(), ignored);
        }
        std::error_code error;
        const auto size = std::filesystem::file_size(platform::path_from_utf8(file.path), error);
        // An .xlsx name, whatever its case: the package inflates.
        const bool zip_package = conversion::workbook_extension(file.path, conversion::LetterCase::ignored) ==
                                 conversion::WorkbookExtension::xlsx;
        Admitted admitted(admission_, error ? 0 : estimated_need(size, zip_package));
        if (shared) {
            request.shared_budget = &budget_;
            request.read_alone = [&admitted] { admitted.go_alone(); };
        }
        return run(request);
    }

    const std::vector<InputFile>& files_;
    const Options& options_;
    logging::Logger& logger_;
    std::ostream& out_;
    std::ostream& err_;
    workbook::MemoryBudget budget_;  // charged by the reads that run at once
    MemoryAdmission admission_;
    InterruptFlag interrupt_;
    ReportFile* report_ = nullptr;
    ProgressLine* progress_ = nullptr;
    workbook::ReadProgress reading_;  // of the one file being converted when `direct`
    std::atomic<std::size_t> next_{0};
    std::mutex counts_mutex_;
    BatchCounts counts_;
    std::optional<csv::GroupCommitter> committer_;  // last: its thread calls back into the above
};

}  // namespace

std::string summary_line(const BatchCounts& counts, double seconds) {
    return "转档完毕：成功 " + std::to_string(counts.converted) + " 个，失败 " + std::to_string(counts.failed) +
           " 个，共花了" + conversion::elapsed_text(seconds) + "秒 / converted " + std::to_string(counts.converted) +
           ", failed " + std::to_string(counts.failed) + ", " + conversion::elapsed_text(seconds) + " s";
}

BatchCounts run_batch(const std::vector<InputFile>& files, const Options& options, logging::Logger& logger,
                      std::ostream& out, std::ostream& err) {
    const auto start = Clock::now();
    Batch batch(files, options, logger, out, err);
    if (!options.any_option && !names_a_folder(options.inputs)) {
        return batch.run(1, nullptr, nullptr);
    }
    std::unique_ptr<ReportFile> report;
    if (options.report) {
        report = std::make_unique<ReportFile>(conversion::full_path(*options.report));
    }
    std::optional<ProgressLine> progress;
    if (platform::standard_error_is_terminal()) {
        progress.emplace(logger, files.size());
    }
    const unsigned jobs = options.jobs.value_or(std::max(1U, std::thread::hardware_concurrency()));
    const BatchCounts counts = batch.run(jobs, report.get(), progress ? &*progress : nullptr);
    progress.reset();
    err << summary_line(counts, seconds_since(start)) << '\n' << std::flush;
    return counts;
}

}  // namespace cli

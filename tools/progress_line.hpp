// The batch's progress on a terminal: one line on standard error, redrawn in
// place, with the files done of the total, the failures, the time so far and the
// file being converted, and how far its worksheet has been read when the batch
// converts one file at a time. Log records clear it first and it comes back
// after them.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "logging/logging.hpp"
#include "workbook/read_progress.hpp"

namespace cli {

class ProgressLine {
public:
    // Draws on `terminal`, standard error unless a test says otherwise.
    ProgressLine(logging::Logger& logger, std::size_t total, std::FILE* terminal = stderr);
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;
    ProgressLine(ProgressLine&&) = delete;
    ProgressLine& operator=(ProgressLine&&) = delete;
    // Takes the line away.
    ~ProgressLine();

    // `reading`, if any, is the file's way through its worksheet; it must stay
    // alive until the next file starts or the line goes.
    void started(std::string_view file, const workbook::ReadProgress* reading = nullptr);
    void finished(bool converted);

    // The line's text; `percent` is the current file's way through its worksheet.
    static std::string text(std::size_t done, std::size_t total, std::size_t failed, double seconds,
                            std::string_view current, std::optional<unsigned> percent = std::nullopt);
    // Whole percent of `reading`, rounded down; nothing while it has no total.
    static std::optional<unsigned> percent_of(const workbook::ReadProgress& reading);

private:
    class Clearing;
    void run();
    void draw();

    logging::Logger& logger_;
    std::FILE* terminal_;
    std::shared_ptr<logging::Handler> clearing_;
    std::size_t total_;
    std::size_t done_ = 0;
    std::size_t failed_ = 0;
    std::string current_;
    const workbook::ReadProgress* reading_ = nullptr;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;  // started once the first line is drawn
};

}  // namespace cli

// The batch's progress on a terminal: one line on standard error, redrawn in
// place, with the files done of the total, the failures, the time so far and the
// file being converted. Log records clear it first and it comes back after them.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "logging/logging.hpp"

namespace cli {

class ProgressLine {
public:
    ProgressLine(logging::Logger& logger, std::size_t total);
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;
    ProgressLine(ProgressLine&&) = delete;
    ProgressLine& operator=(ProgressLine&&) = delete;
    // Takes the line away.
    ~ProgressLine();

    void started(std::string_view file);
    void finished(bool converted);

    // The line's text.
    static std::string text(std::size_t done, std::size_t total, std::size_t failed, double seconds,
                            std::string_view current);

private:
    class Clearing;
    void run();
    void draw();

    logging::Logger& logger_;
    std::shared_ptr<logging::Handler> clearing_;
    std::size_t total_;
    std::size_t done_ = 0;
    std::size_t failed_ = 0;
    std::string current_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;  // last: starts once everything above is ready
};

}  // namespace cli

// A stand-in for the conversion job that the test controls: it notes the path
// it was given, can be held at its start until the test lets it go, then logs
// the lines it was given and returns the chosen result.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "conversion/job.hpp"
#include "conversion/window_job.hpp"
#include "logging/logging.hpp"

namespace gui_test {

class FakeJob {
public:
    struct Line {
        int level;
        std::string message;
    };

    // Holds every job at its start until `release`.
    void hold() {
        const std::scoped_lock lock(mutex_);
        held_ = true;
    }

    void set_lines(std::vector<Line> lines) {
        const std::scoped_lock lock(mutex_);
        lines_ = std::move(lines);
    }
    void set_result(conversion::JobResult result) {
        const std::scoped_lock lock(mutex_);
        result_ = result;
    }
    // Lets a held job (and every later one) go on.
    void release() {
        {
            const std::scoped_lock lock(mutex_);
            held_ = false;
        }
        changed_.notify_all();
    }
    std::vector<std::string> paths() const {
        const std::scoped_lock lock(mutex_);
        return paths_;
    }

    // The runner to hand to the window; it refers to this object.
    conversion::JobRunner runner() {
        return [this](std::string_view path, logging::Logger& logger, std::ostream&, std::ostream&) {
            return run(path, logger);
        };
    }

private:
    conversion::JobResult run(std::string_view path, logging::Logger& logger) {
        std::vector<Line> lines;
        conversion::JobResult result{};
        {
            std::unique_lock lock(mutex_);
            paths_.emplace_back(path);
            changed_.notify_all();
            // A test that fails while the job is held releases it when it ends; the limit is a last resort.
            changed_.wait_for(lock, std::chrono::seconds(60), [this] { return !held_; });
            lines = lines_;
            result = result_;
        }
        for (const auto& line : lines) {
            logger.log(line.level, line.message);
        }
        return result;
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    std::vector<Line> lines_;
    conversion::JobResult result_ = conversion::JobResult::converted;
    std::vector<std::string> paths_;
};

}  // namespace gui_test

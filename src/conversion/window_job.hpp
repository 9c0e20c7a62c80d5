// The conversion job as the window runs it: the Qt-free job wrapped in what
// needs the window (the busy flag, the chosen path and the progress bar).
#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "conversion/job.hpp"
#include "logging/logging.hpp"

namespace conversion {

// What the job needs of the window's controller. The two requests are carried
// out by the GUI thread while the job waits; once the window has gone they
// return at once without doing anything.
class Controller {
public:
    Controller() = default;
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;
    Controller(Controller&&) = delete;
    Controller& operator=(Controller&&) = delete;

    // 1 while a job runs, else 0.
    virtual std::atomic<int>& busy_flag() = 0;
    // The chosen path as UTF-8, or nothing when the window has gone.
    virtual std::optional<std::string> read_file_path() = 0;
    virtual void stop_progressbar() = 0;

protected:
    ~Controller() = default;
};

using JobRunner = std::function<JobResult(std::string_view path, logging::Logger& logger, std::ostream& preview,
                                          std::ostream& trace)>;

// The job, run on the mission's thread. `raised` is called as soon as the busy
// flag is 1. Whatever the job's outcome, the bar is stopped and the flag lowered,
// so that the user can go back and choose another file.
void main(Controller& main_page, const JobRunner& run, const std::function<void()>& raised = {});

}  // namespace conversion

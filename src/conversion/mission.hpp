// The thread that runs one conversion job. The process waits for it: its
// owner joins it (on destruction at the latest) instead of abandoning it.
#pragma once

#include <chrono>
#include <future>
#include <thread>

#include "conversion/window_job.hpp"

namespace conversion {

class Mission {
public:
    Mission(Controller& main_page, JobRunner run);
    Mission(const Mission&) = delete;
    Mission& operator=(const Mission&) = delete;
    Mission(Mission&&) = delete;
    Mission& operator=(Mission&&) = delete;
    ~Mission();

    // Starts the job; returns once its busy flag is 1.
    void start();
    // Whether the job finished within `timeout`; never blocks longer.
    bool wait_for(std::chrono::milliseconds timeout) const;
    // Waits for the job to finish.
    void join();

private:
    Controller& main_page_;
    JobRunner run_;
    std::thread thread_;
    std::shared_future<void> finished_;
};

}  // namespace conversion

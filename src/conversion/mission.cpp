/*
 * Runs each window job on one thread. start waits until main has raised the busy flag. The thread
 * sets a shared future when main returns, and wait_for polls it. The destructor joins, so the
 * thread is never abandoned.
 */
#include "conversion/mission.hpp"

#include <utility>

namespace conversion {

Mission::Mission(Controller& main_page, JobRunner run) : main_page_(main_page), run_(std::move(run)) {}

Mission::~Mission() {
    join();
}

void Mission::start() {
    // Once a thread has started, and until join, a second start does nothing.
    if (thread_.joinable()) {
        return;
    }
    std::promise<void> raised;
    auto raised_future = raised.get_future();
    std::promise<void> finished;
    finished_ = finished.get_future().share();
    thread_ = std::thread([this, raised = std::move(raised), finished = std::move(finished)]() mutable {
        main(main_page_, run_, [&raised] { raised.set_value(); });
        finished.set_value();
    });
    // Callers that check the busy flag right after start see the job running.
    raised_future.wait();
}

bool Mission::wait_for(std::chrono::milliseconds timeout) const {
    // Before start there is no future, so the job counts as finished.
    return !finished_.valid() || finished_.wait_for(timeout) == std::future_status::ready;
}

void Mission::join() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

}  // namespace conversion

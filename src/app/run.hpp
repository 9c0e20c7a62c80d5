// The window program's start-up, shared by its entry and by the tests that run
// it as a whole.
#pragma once

#include <functional>

#include "conversion/job.hpp"
#include "conversion/window_job.hpp"

namespace app {

class MainPage;

struct RunHooks {
    // The job that each progress page starts.
    conversion::JobRunner run_job = conversion::run_job;
    // Called once the window is shown, before the event loop starts.
    std::function<void(MainPage&)> on_ready;
};

// Configures logging, opens the window and runs the event loop until the user
// quits, then waits for a running job. Returns the exit status.
int run(int& argc, char** argv, const RunHooks& hooks = {});

}  // namespace app

#include "conversion/window_job.hpp"

#include <exception>
#include <iostream>

#include "logging/program_logging.hpp"

namespace conversion {

void main(Controller& main_page, const JobRunner& run, const std::function<void()>& raised) {
    main_page.busy_flag().store(1);
    if (raised) {
        raised();
    }
    // A window that went before the path was read leaves nothing to convert.
    if (const auto path = main_page.read_file_path()) {
        try {
            run(*path, logging::program_logger(), std::cout, std::cerr);
        } catch (const std::exception& error) {
            // run_job reports its own failures; this only keeps a stray exception from ending the process.
            std::cerr << "conversion job: " << error.what() << '\n' << std::flush;
        } catch (...) {
            std::cerr << "conversion job: unknown exception\n" << std::flush;
        }
        main_page.stop_progressbar();
    }
    main_page.busy_flag().store(0);
}

}  // namespace conversion

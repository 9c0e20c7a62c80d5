/*
 * Sets the root to info level with two standard-error handlers, one writing LEVEL:logger:message
 * and one the bare message, so each record reaching the root prints twice, and names levels::good
 * GOOD.
 */
#include "logging/program_logging.hpp"

#include <memory>

namespace logging {

Logger& program_logger() {
    return get_logger(program_logger_name);
}

Logger& configure_program_logging() {
    Logger& logger = program_logger();

    Logger& root = root_logger();
    root.set_level(levels::info);
    auto prefixed = std::make_shared<StreamHandler>();
    prefixed->set_formatter(format_prefixed);
    root.add_handler(prefixed);
    auto bare = std::make_shared<StreamHandler>();
    bare->set_formatter(format_message);
    root.add_handler(bare);

    add_level_name(levels::good, "GOOD");
    return logger;
}

}  // namespace logging

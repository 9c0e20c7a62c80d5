// The logging set-up that the window program and the headless converter share.
#pragma once

#include <string_view>

#include "logging/logging.hpp"

namespace logging {

inline constexpr std::string_view program_logger_name = "convert_csv";

namespace levels {
// The program's own level for a finished conversion.
inline constexpr int good = info + 5;
}  // namespace levels

// Root at INFO with two standard-error handlers (the prefixed line, then the
// bare message) and the level GOOD; returns the program logger.
Logger& configure_program_logging();

// The program logger, without configuring anything.
Logger& program_logger();

}  // namespace logging

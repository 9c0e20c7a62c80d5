// The command line program as a function of its arguments, so that a platform's
// own entry (a wmain that turns wide arguments into UTF-8) can wrap it.
#pragma once

#include <span>
#include <string_view>

namespace cli {

// Returns the exit status.
int run_command_line(std::span<const std::string_view> arguments);

}  // namespace cli

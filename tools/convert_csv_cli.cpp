// convert_csv_cli PATH...: the conversion job without a window, for scripts and
// batch use. Given only files, each workbook is converted as the window converts
// it: same check, same output name beside the workbook, same log lines on
// standard error and the same table rendering on standard output. The options
// (see --help) add folders, parallel jobs, sheet choice, output places and
// encodings, a JSON report and a summary.
//
// Arguments are taken as UTF-8, as they arrive on Linux; on Windows they are read from
// the UTF-16 command line, never through the ANSI code page.

#include <string>
#include <string_view>
#include <vector>

#include "cli_main.hpp"
#include "platform/arguments.hpp"
#include "platform/console.hpp"

int main(int argc, char** argv) {
    const platform::Utf8Console console;
    const std::vector<std::string> utf8 = platform::utf8_arguments(argc, argv);
    const std::vector<std::string_view> arguments(utf8.begin() + 1, utf8.end());
    return cli::run_command_line(arguments);
}

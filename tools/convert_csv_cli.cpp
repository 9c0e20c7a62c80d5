// convert_csv_cli PATH...: the conversion job without a window, for scripts and
// batch use. Given only files, each workbook is converted as the window converts
// it: same check, same output name beside the workbook, same log lines on
// standard error and the same table rendering on standard output. The options
// (see --help) add folders, parallel jobs, sheet choice, output places and
// encodings, a JSON report and a summary.
//
// Arguments are taken as UTF-8, as they arrive on Linux. On Windows the program
// is built with a manifest (utf8.manifest) whose activeCodePage is UTF-8, so that argv is
// UTF-8 there as well instead of text in the ANSI code page.

#include <string_view>
#include <vector>

#include "cli_main.hpp"

int main(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    return cli::run_command_line(arguments);
}

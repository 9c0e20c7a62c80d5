#include "cli_main.hpp"

#include <csignal>
#include <iostream>

#include "batch.hpp"
#include "cli_options.hpp"
#include "input_files.hpp"
#include "interrupt_flag.hpp"
#include "logging/program_logging.hpp"
#include "workbook/error.hpp"

namespace cli {

int run_command_line(std::span<const std::string_view> arguments) {
    const auto parsed = parse_options(arguments);
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        std::cerr << error->message << '\n' << usage_line();
        return exit_usage;
    }
    const auto& options = std::get<Options>(parsed);
    if (options.help) {
        std::cout << help_text();
        return exit_converted;
    }
    if (options.output && names_a_folder(options.inputs)) {
        std::cerr << "convert_csv_cli: 选项 --output 只能用于一个档案，不能用于文件夹 / option --output takes one "
                     "file, not a folder\n"
                  << usage_line();
        return exit_usage;
    }

#ifdef SIGPIPE
    // A reader of standard output that stops early (a pager, head) must not end
    // the process before the CSV files are written.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    // The rendering of large tables must not crawl: let standard output buffer freely.
    std::ios::sync_with_stdio(false);
    logging::Logger& logger = logging::configure_program_logging();
    if (options.quiet) {
        // A file that converts says nothing; its failure still does.
        logger.set_level(logging::levels::error);
    }

    const auto files = expand_inputs(options.inputs, {options.recursive, options.output_dir});
    BatchCounts counts;
    try {
        counts = run_batch(files, options, logger, std::cout, std::cerr);
    } catch (const workbook::Error& error) {
        // Only the report file is opened before the batch starts.
        std::cerr << "convert_csv_cli: " << error.message() << '\n';
        return exit_usage;
    }
    std::cout.flush();
    if (counts.interrupted) {
        std::cerr << "convert_csv_cli: 已中断 / interrupted\n";
        return exit_interrupted;
    }
    return counts.failed == 0 ? exit_converted : exit_failed;
}

}  // namespace cli

// convert_csv_cli FILE...: the conversion job without a window, for scripts and
// batch use. Each workbook is converted as the window converts it: same check,
// same output name beside the workbook, same log lines on standard error and
// the same table rendering on standard output.
//
// Arguments are taken as UTF-8, as they arrive on Linux; on Windows they are read from
// the UTF-16 command line, never through the ANSI code page.

#include <atomic>
#include <csignal>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/job.hpp"
#include "logging/program_logging.hpp"
#include "platform/arguments.hpp"
#include "platform/console.hpp"

namespace {

constexpr int exit_converted = 0;
constexpr int exit_failed = 1;
constexpr int exit_usage = 2;
constexpr int exit_interrupted = 130;

// Control+C lets the job that runs finish and starts no other. A signal handler may touch
// nothing but a lock-free atomic.
std::atomic<bool> interrupted{false};

void on_interrupt(int signal) {
    // Windows puts the default back before calling the handler.
    std::signal(signal, on_interrupt);
    interrupted.store(true);
}

constexpr std::string_view usage_line = "用法 / usage: convert_csv_cli [--help] [--] FILE...\n";

constexpr std::string_view help_text =
    "用法 / usage: convert_csv_cli [--help] [--] FILE...\n"
    "\n"
    "把每个 .xlsx 或 .xls 工作簿的第一个工作表转为 UTF-8 编码的 CSV 档案，\n"
    "存放在工作簿旁边，档名为工作簿的名称加上\n"
    "\"(转档成功。请勿开启档案，开启会造成编码异常。).csv\"。\n"
    "表格的内容写到标准输出，进度与错误写到标准错误。\n"
    "\n"
    "Converts the first worksheet of each .xlsx or .xls workbook into a UTF-8 CSV\n"
    "file beside it, named after the workbook followed by the suffix above.\n"
    "The table's text goes to standard output, progress and errors to standard error.\n"
    "\n"
    "选项 / options:\n"
    "  -h, --help   显示本说明 / show this help\n"
    "  --           其后的参数都是档案 / every later argument is a file\n"
    "\n"
    "结束状态 / exit status:\n"
    "  0  每个档案都已转档 / every file was converted\n"
    "  1  有档案转档失败 / some file failed\n"
    "  2  用法错误 / wrong usage\n";

}  // namespace

int main(int argc, char** argv) {
    const platform::Utf8Console console;
    const std::vector<std::string> arguments = platform::utf8_arguments(argc, argv);
    std::vector<std::string_view> files;
    bool options_ended = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (!options_ended && argument == "--") {
            options_ended = true;
        } else if (!options_ended && (argument == "--help" || argument == "-h")) {
            std::cout << help_text;
            return exit_converted;
        } else if (!options_ended && argument.starts_with('-')) {
            std::cerr << "convert_csv_cli: 未知的选项 / unknown option: " << argument << '\n' << usage_line;
            return exit_usage;
        } else {
            files.push_back(argument);
        }
    }
    if (files.empty()) {
        std::cerr << "convert_csv_cli: 没有指定档案 / no file given\n" << usage_line;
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

    std::signal(SIGINT, on_interrupt);
    bool all_converted = true;
    for (const auto file : files) {
        if (interrupted.load()) {
            break;
        }
        if (conversion::run_job(file, logger, std::cout, std::cerr) != conversion::JobResult::converted) {
            all_converted = false;
        }
    }
    std::cout.flush();
    if (interrupted.load()) {
        std::cerr << "convert_csv_cli: 已中断 / interrupted\n";
        return exit_interrupted;
    }
    return all_converted ? exit_converted : exit_failed;
}

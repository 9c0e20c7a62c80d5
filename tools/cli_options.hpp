// The command line of convert_csv_cli: what it may say and what it means.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "csv/csv_encoding.hpp"
#include "workbook/sheet_choice.hpp"

namespace cli {

struct Options {
    std::vector<std::string> inputs;  // as typed
    bool help = false;
    // Any option at all (other than "--"): without one, the program runs as it
    // always has, one file after the other with nothing added.
    bool any_option = false;
    bool recursive = false;
    std::optional<unsigned> jobs;
    workbook::SheetChoice sheet;
    bool sheet_given = false;
    bool all_sheets = false;
    std::optional<std::string> output;  // "-" for standard output
    std::optional<std::string> output_dir;
    csv::WriteOptions format;
    bool quiet = false;
    std::optional<std::string> report;
};

// A usage error: the line that says what is wrong (it names the option).
struct UsageError {
    std::string message;
};

// Checks every option and its value; touches no file.
std::variant<Options, UsageError> parse_options(std::span<const std::string_view> arguments);

std::string_view help_text();
std::string_view usage_line();

}  // namespace cli

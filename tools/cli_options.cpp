/*
 * Turns the command-line arguments into an `Options` value or the first `UsageError` found. Each
 * option is a row of a table built once: its short and long spellings, whether it takes a value,
 * and a setter that checks the value and stores it. `parse_options` walks the arguments, uses
 * `match` to find the row for each option, and takes the option's value from the same argument or
 * from the next one. It refuses an option given twice, then requires at least one input and checks
 * which options may be combined. The help and usage texts are constants returned as views.
 */
#include "cli_options.hpp"

#include <functional>
#include <map>

#include "workbook/unsigned_text.hpp"

namespace cli {
namespace {

// The same text is also the first line of `help`.
constexpr std::string_view usage = "用法 / usage: convert_csv_cli [选项 / options] [--] PATH...\n";

constexpr std::string_view help =
    "用法 / usage: convert_csv_cli [选项 / options] [--] PATH...\n"
    "\n"
    "把每个 .xlsx 或 .xls 工作簿的第一个工作表转为 UTF-8 编码的 CSV 档案，\n"
    "存放在工作簿旁边，档名为工作簿的名称加上\n"
    "\"(转档成功。请勿开启档案，开启会造成编码异常。).csv\"。\n"
    "表格的内容写到标准输出，进度与错误写到标准错误。\n"
    "PATH 为文件夹时，转换其中所有的 .xlsx 与 .xls 档案（依名称顺序）。\n"
    "\n"
    "Converts the first worksheet of each .xlsx or .xls workbook into a UTF-8 CSV\n"
    "file beside it, named after the workbook followed by the suffix above.\n"
    "The table's text goes to standard output, progress and errors to standard error.\n"
    "A PATH that is a folder stands for every .xlsx and .xls file in it, in name order.\n"
    "\n"
    "选项 / options:\n"
    "  -h, --help            显示本说明 / show this help\n"
    "  -r, --recursive       也转换子文件夹中的档案 / descend into subfolders\n"
    "  -j, --jobs N          同时转换 N 个档案（默认为处理器核心数）/\n"
    "                        convert N files at once (default: the number of cores)\n"
    "  --sheet NAME|N        转换名为 NAME 或第 N 个工作表（从 1 起算）/\n"
    "                        convert the worksheet named NAME, or the N-th (from 1)\n"
    "  --all-sheets          每个工作表各转出一个档案 <名称>_<工作表>… /\n"
    "                        one CSV per worksheet, named <base>_<sheet>...\n"
    "  -o, --output PATH     转出到 PATH（只限一个档案；- 为标准输出）/\n"
    "                        write to PATH (one input only; - is standard output)\n"
    "  --output-dir DIR      转出到 DIR，保留文件夹结构 /\n"
    "                        write into DIR, keeping the folder structure\n"
    "  --encoding ENC        utf-8（默认）、utf-8-bom 或 gb18030 /\n"
    "                        utf-8 (default), utf-8-bom or gb18030\n"
    "  --delimiter C         分隔符：, ; | 或 tab（默认为 ,）/\n"
    "                        field delimiter: , ; | or tab (default ,)\n"
    "  -q, --quiet           转档成功的档案不显示任何内容，只显示失败与汇总 /\n"
    "                        nothing for a file that converts: only failures and the summary\n"
    "  --report FILE         每个档案一行 JSON，写入 FILE（附加）/\n"
    "                        one JSON line per file, appended to FILE\n"
    "  --                    其后的参数都是档案 / every later argument is a file\n"
    "\n"
    "结束状态 / exit status:\n"
    "  0    每个档案都已转档 / every file was converted\n"
    "  1    有档案转档失败 / some file failed\n"
    "  2    用法错误 / wrong usage\n"
    "  130  被中断 / interrupted\n";

// Builds the message in both languages and quotes the rejected value; `parse_options` passes the
// long name, so `-j x` is reported as `--jobs`.
UsageError bad_value(std::string_view option, std::string_view value, std::string_view expected) {
    return {"convert_csv_cli: 选项 " + std::string(option) + " 的值无效 / invalid value for " + std::string(option) +
            ": \"" + std::string(value) + "\" (" + std::string(expected) + ")"};
}

// Rejects both text that `parse_unsigned` cannot read and zero: "4" gives 4, while "0" gives
// nothing.
std::optional<unsigned> positive_number(std::string_view text) {
    const auto value = workbook::parse_unsigned<unsigned>(text);
    if (!value || *value == 0) {
        return std::nullopt;
    }
    return value;
}

// Sets one option's value; an error when the value is wrong.
using Setter = std::function<std::optional<UsageError>(Options&, std::string_view option, std::string_view value)>;

// One row of the option table; `set` receives the option's long name and its value, which is empty
// when the option takes none.
struct OptionKind {
    std::string_view short_name;  // empty when there is none
    std::string_view long_name;
    bool takes_value;
    Setter set;
};

// Built on the first call and never changed after that, so the addresses of its rows stay valid;
// `match` returns those addresses and `parse_options` uses them as keys.
const std::vector<OptionKind>& option_kinds() {
    static const std::vector<OptionKind> all = {
        {"-r", "--recursive", false,
         [](Options& o, auto, auto) -> std::optional<UsageError> {
             o.recursive = true;
             return std::nullopt;
         }},
        {"-j", "--jobs", true,
         [](Options& o, auto option, auto value) -> std::optional<UsageError> {
             // The result is stored before it is checked; if the value is invalid, an error is
             // returned, and `parse_options` then discards `o`.
             o.jobs = positive_number(value);
             if (!o.jobs) {
                 return bad_value(option, value, "一个正整数 / a positive whole number");
             }
             return std::nullopt;
         }},
        {"", "--sheet", true,
         [](Options& o, auto option, auto value) -> std::optional<UsageError> {
             if (value.empty()) {
                 return bad_value(option, value, "工作表名称或序号 / a sheet name or number");
             }
             o.sheet_given = true;
             // Only a value made entirely of digits counts as a position, so "2a" is a sheet name;
             // a digit string that `positive_number` refuses, such as "0", is an error and is not
             // taken as a name.
             const bool digits = value.find_first_not_of("0123456789") == std::string_view::npos;
             if (!digits) {
                 o.sheet.name = std::string(value);
             } else if (const auto position = positive_number(value)) {
                 o.sheet.position = *position;
             } else {
                 return bad_value(option, value, "序号从 1 起算 / numbers count from 1");
             }
             return std::nullopt;
         }},
        {"", "--all-sheets", false,
         [](Options& o, auto, auto) -> std::optional<UsageError> {
             o.all_sheets = true;
             return std::nullopt;
         }},
        {"-o", "--output", true,
         [](Options& o, auto option, auto value) -> std::optional<UsageError> {
             if (value.empty()) {
                 return bad_value(option, value, "一个档案路径或 - / a file path or -");
             }
             o.output = std::string(value);
             return std::nullopt;
         }},
        {"", "--output-dir", true,
         [](Options& o, auto option, auto value) -> std::optional<UsageError> {
             if (value.empty()) {
                 return bad_value(option, value, "一个文件夹路径 / a folder path");
             }
             o.output_dir = std::string(value);
             return std::nullopt;
         }},
        {"", "--encoding", true,
         [](Options& o, auto option, auto value) -> std::optional<UsageError> {
             const auto encoding = csv::encoding_named(value);
             if (!encoding) {
                 return bad_value(option, value, "utf-8, utf-8-bom, gb18030");
             }
             o.format.encoding = *encoding;
             return std::nullopt;
         }},
        {"", "--delimiter", true,
         [](Options& o, auto option, auto value) -> std::optional<UsageError> {
             // The delimiter is the word "tab" or one of the three single characters; any other
             // text is refused.
             if (value == "tab") {
                 o.format.delimiter = '\t';
             } else if (value.size() == 1 && (value == "," || value == ";" || value == "|")) {
                 o.format.delimiter = value[0];
             } else {
                 return bad_value(option, value, ", ; | tab");
             }
             return std::nullopt;
         }},
        {"-q", "--quiet", false,
         [](Options& o, auto, auto) -> std::optional<UsageError> {
             o.quiet = true;
             return std::nullopt;
         }},
        {"", "--report", true,
         [](Options& o, auto option, auto value) -> std::optional<UsageError> {
             if (value.empty()) {
                 return bad_value(option, value, "一个档案路径 / a file path");
             }
             o.report = std::string(value);
             return std::nullopt;
         }},
    };
    return all;
}

// The option that `argument` names, and the value given with it ("--jobs=4", "-j4").
struct Match {
    const OptionKind* kind = nullptr;
    std::optional<std::string_view> attached;
};

// Tries the rows in table order, the short spelling before the long one. For example,
// "--output-dir" begins with "--output" but leaves "-dir", which is neither empty nor "=..." after
// a long name, so the loop goes on until it reaches the "--output-dir" row itself. "-j4" gives
// `--jobs` with "4" attached, and "--jobs=4" gives the same; "-rq" matches no row because `-r`
// takes no value.
Match match(std::string_view argument) {
    for (const OptionKind& kind : option_kinds()) {
        for (const std::string_view name : {kind.short_name, kind.long_name}) {
            if (name.empty() || !argument.starts_with(name)) {
                continue;
            }
            const std::string_view rest = argument.substr(name.size());
            if (rest.empty()) {
                return {&kind, std::nullopt};
            }
            if (kind.takes_value && name.starts_with("--") && rest.starts_with('=')) {
                return {&kind, rest.substr(1)};
            }
            if (kind.takes_value && !name.starts_with("--")) {
                return {&kind, rest};
            }
        }
    }
    return {};
}

// Checks the pairs in this order and returns only the first conflict it finds.
std::optional<UsageError> check_combination(const Options& options) {
    const auto conflict = [](std::string_view a, std::string_view b) {
        return UsageError{"convert_csv_cli: 选项 " + std::string(a) + " 不能与 " + std::string(b) + " 同用 / option " +
                          std::string(a) + " cannot be used with " + std::string(b)};
    };
    if (options.all_sheets && options.sheet_given) {
        return conflict("--all-sheets", "--sheet");
    }
    if (options.output && options.output_dir) {
        return conflict("--output", "--output-dir");
    }
    if (options.output && options.all_sheets) {
        return conflict("--output", "--all-sheets");
    }
    if (options.output && options.inputs.size() > 1) {
        return UsageError{"convert_csv_cli: 选项 --output 只能用于一个档案 / option --output takes one input only"};
    }
    return std::nullopt;
}

}  // namespace

std::variant<Options, UsageError> parse_options(std::span<const std::string_view> arguments) {
    Options options;
    // Keyed by row rather than by spelling, so "-q" followed by "--quiet" is refused as a repeat;
    // `operator[]` reads an option not seen yet as false.
    std::map<const OptionKind*, bool> seen;
    bool options_ended = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        // Plain arguments, everything after "--", and a lone "-" are handled here; a lone "-" is
        // refused before "--" and becomes an input after it.
        if (options_ended || !argument.starts_with('-') || argument == "-") {
            if (argument == "-" && !options_ended) {
                return UsageError{"convert_csv_cli: 未知的选项 / unknown option: -"};
            }
            options.inputs.emplace_back(argument);
            continue;
        }
        if (argument == "--") {
            options_ended = true;
            continue;
        }
        // Returns at once, so arguments after the help option are neither read nor checked, and no
        // input is required.
        if (argument == "--help" || argument == "-h") {
            options.help = true;
            return options;
        }
        const Match found = match(argument);
        if (found.kind == nullptr) {
            return UsageError{"convert_csv_cli: 未知的选项 / unknown option: " + std::string(argument)};
        }
        const OptionKind& kind = *found.kind;
        if (seen[&kind]) {
            return UsageError{"convert_csv_cli: 选项 " + std::string(kind.long_name) + " 重复 / option " +
                              std::string(kind.long_name) + " given twice"};
        }
        seen[&kind] = true;
        // Every recognised option sets this flag, including options that only switch something on,
        // such as `-q`.
        options.any_option = true;
        std::string_view value;
        if (kind.takes_value) {
            if (found.attached) {
                value = *found.attached;
            } else if (i + 1 < arguments.size()) {
                // The next argument is taken whatever it looks like, so `-o -` gives the output
                // "-".
                value = arguments[++i];
            } else {
                return UsageError{"convert_csv_cli: 选项 " + std::string(kind.long_name) + " 缺少值 / option " +
                                  std::string(kind.long_name) + " needs a value"};
            }
        }
        if (auto error = kind.set(options, kind.long_name, value)) {
            return *error;
        }
    }
    // Checked only after the whole loop, so an error in any option is reported before a missing
    // input is.
    if (options.inputs.empty()) {
        return UsageError{"convert_csv_cli: 没有指定档案 / no file given"};
    }
    if (auto error = check_combination(options)) {
        return *error;
    }
    return options;
}

std::string_view help_text() {
    return help;
}

std::string_view usage_line() {
    return usage;
}

}  // namespace cli

/*
 * Turns the typed PATHs into InputFile entries. A folder is scanned for workbook names,
 * recursively on request, and the names are sorted; each one's output base keeps its relative
 * place under the folder or under output_dir. Any other path goes through conversion::check_file,
 * and when output_dir is set only the file name of its base is kept. A folder that yields nothing
 * becomes one empty_folder entry.
 */
#include "input_files.hpp"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "conversion/job.hpp"
#include "conversion/utf8_path.hpp"
#include "conversion/workbook_name.hpp"
#include "platform/utf8_path.hpp"

namespace cli {
namespace {

namespace fs = std::filesystem;

// The name less its workbook extension, or nothing for a name that is no workbook's.
std::optional<std::string> workbook_stem(std::string_view name) {
    // Names ending in the output suffix are refused, so a second run over the same folder does not
    // take its own outputs as inputs.
    if (name.ends_with(conversion::output_suffix)) {
        return std::nullopt;
    }
    const auto extension = conversion::workbook_extension(name, conversion::LetterCase::ignored);
    if (extension == conversion::WorkbookExtension::none) {
        return std::nullopt;
    }
    // With its dot, and something before it.
    const std::string_view ending = conversion::dotted(extension);
    // The extension must follow a dot with at least one byte before it: "report.XLSX" (11 bytes)
    // with ending ".xlsx" (5 bytes) has '.' at index 6 and gives "report", while ".xlsx" alone is
    // refused.
    if (name.size() <= ending.size() || name[name.size() - ending.size()] != '.') {
        return std::nullopt;
    }
    return std::string(name.substr(0, name.size() - ending.size()));
}

// `relative` below `folder`, joined with the system's separator.
std::string joined(const std::string& folder, const std::string& relative) {
    return platform::utf8_text(platform::path_from_utf8(folder) / platform::path_from_utf8(relative));
}

bool is_folder(const std::string& path) {
    std::error_code error;
    return fs::is_directory(platform::path_from_utf8(path), error);
}

void add_folder(const std::string& folder, const InputRules& rules, std::vector<InputFile>& files) {
    const fs::path root = platform::path_from_utf8(folder);
    std::vector<std::pair<std::string, std::string>> found;  // relative path, its base
    const auto consider = [&](const fs::directory_entry& entry) {
        std::error_code error;
        if (!entry.is_regular_file(error)) {
            return;
        }
        const std::string relative = platform::utf8_text(entry.path().lexically_relative(root));
        const std::string name = platform::utf8_text(entry.path().filename());
        if (const auto stem = workbook_stem(name)) {
            // The base keeps the relative folder part and swaps in the stem: relative "sub/a.xlsx"
            // with name "a.xlsx" gives "sub/a".
            found.emplace_back(relative, relative.substr(0, relative.size() - name.size()) + *stem);
        }
    };
    std::error_code error;
    const auto options = fs::directory_options::skip_permission_denied;
    // The walk stops at the first error, including one from opening the folder, and keeps what it
    // found before that; skip_permission_denied lets it pass over folders it may not enter.
    if (rules.recursive) {
        for (fs::recursive_directory_iterator it(root, options, error), end; !error && it != end; it.increment(error)) {
            consider(*it);
        }
    } else {
        for (fs::directory_iterator it(root, options, error), end; !error && it != end; it.increment(error)) {
            consider(*it);
        }
    }
    if (found.empty()) {
        files.push_back({folder, std::nullopt, /*empty_folder=*/true});
        return;
    }
    // Sorting the (relative, base) pairs by bytes gives the same order on every run.
    std::sort(found.begin(), found.end());
    const std::string out_root = rules.output_dir ? conversion::full_path(*rules.output_dir) : folder;
    for (const auto& [relative, base] : found) {
        files.push_back({joined(folder, relative), joined(out_root, base)});
    }
}

}  // namespace

bool names_a_folder(const std::vector<std::string>& paths) {
    return std::any_of(paths.begin(), paths.end(), [](const std::string& path) { return is_folder(path); });
}

std::vector<InputFile> expand_inputs(const std::vector<std::string>& paths, const InputRules& rules) {
    std::vector<InputFile> files;
    for (const std::string& typed : paths) {
        std::string path = conversion::full_path(typed);
        // Trailing separators are removed so that the folder check and the joined paths see a
        // plain folder name; size > 1 keeps a root "/" whole.
        while (path.size() > 1 &&
               (path.ends_with('/') || path.ends_with(static_cast<char>(fs::path::preferred_separator)))) {
            path.pop_back();
        }
        if (is_folder(path)) {
            add_folder(path, rules, files);
            continue;
        }
        std::optional<std::string> base = conversion::check_file(path);
        // A nullopt base from a failed name check stays nothing; only a present base is moved into
        // output_dir.
        if (base && rules.output_dir) {
            const std::string name = platform::utf8_text(platform::path_from_utf8(*base).filename());
            base = joined(conversion::full_path(*rules.output_dir), name);
        }
        files.push_back({std::move(path), std::move(base)});
    }
    return files;
}

}  // namespace cli

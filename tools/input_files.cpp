#include "input_files.hpp"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "conversion/job.hpp"
#include "conversion/utf8_path.hpp"

namespace cli {
namespace {

namespace fs = std::filesystem;

bool ends_without_case(std::string_view text, std::string_view ending) {
    if (text.size() < ending.size()) {
        return false;
    }
    return std::equal(ending.begin(), ending.end(), text.end() - static_cast<std::ptrdiff_t>(ending.size()),
                      [](char a, char b) { return a == (b >= 'A' && b <= 'Z' ? static_cast<char>(b + 32) : b); });
}

// The name less its workbook extension, or nothing for a name that is no workbook's.
std::optional<std::string> workbook_stem(std::string_view name) {
    if (name.ends_with(conversion::output_suffix)) {
        return std::nullopt;
    }
    for (const std::string_view extension : {".xlsx", ".xls"}) {
        if (ends_without_case(name, extension) && name.size() > extension.size()) {
            return std::string(name.substr(0, name.size() - extension.size()));
        }
    }
    return std::nullopt;
}

bool is_folder(const std::string& path) {
    std::error_code error;
    return fs::is_directory(conversion::path_from_utf8(path), error);
}

void add_folder(const std::string& folder, const InputRules& rules, std::vector<InputFile>& files) {
    const fs::path root = conversion::path_from_utf8(folder);
    std::vector<std::pair<std::string, std::string>> found;  // relative path, its base
    const auto consider = [&](const fs::directory_entry& entry) {
        std::error_code error;
        if (!entry.is_regular_file(error)) {
            return;
        }
        const std::string relative = conversion::utf8_text(entry.path().lexically_relative(root));
        const std::string name = conversion::utf8_text(entry.path().filename());
        if (const auto stem = workbook_stem(name)) {
            found.emplace_back(relative, relative.substr(0, relative.size() - name.size()) + *stem);
        }
    };
    std::error_code error;
    const auto options = fs::directory_options::skip_permission_denied;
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
    std::sort(found.begin(), found.end());
    const std::string out_root = rules.output_dir ? conversion::full_path(*rules.output_dir) : folder;
    for (const auto& [relative, base] : found) {
        std::string path = folder;
        path.append("/").append(relative);
        std::string out = out_root;
        out.append("/").append(base);
        files.push_back({std::move(path), std::move(out)});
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
        while (path.size() > 1 && path.ends_with('/')) {
            path.pop_back();
        }
        if (is_folder(path)) {
            add_folder(path, rules, files);
            continue;
        }
        std::optional<std::string> base = conversion::check_file(path);
        if (base && rules.output_dir) {
            const std::string name = conversion::utf8_text(conversion::path_from_utf8(*base).filename());
            base = conversion::full_path(*rules.output_dir) + "/" + name;
        }
        files.push_back({std::move(path), std::move(base)});
    }
    return files;
}

}  // namespace cli

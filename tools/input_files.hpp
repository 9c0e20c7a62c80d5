// The files that the command line's PATHs stand for, with where each one's
// output goes.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace cli {

struct InputFile {
    std::string path;  // full path, UTF-8
    // The output's base name (outputs add the suffix), or nothing when the name
    // fails the window's extension check (a file given by name).
    std::optional<std::string> base;
    // A folder that holds no workbook: a failure of its own, so that a mistyped path is noticed.
    bool empty_folder = false;
};

struct InputRules {
    bool recursive = false;
    std::optional<std::string> output_dir;  // outputs go there instead of beside their workbook
};

// A PATH that is a folder stands for its .xlsx and .xls files (extension compared
// without case; outputs of this program never), in name order, and with
// `recursive` those of its subfolders; a folder with none stands for itself, an
// empty_folder. Any other PATH stands for itself, checked
// as the window checks a chosen name. Folders that cannot be read are passed over.
std::vector<InputFile> expand_inputs(const std::vector<std::string>& paths, const InputRules& rules);

// Whether any PATH is a folder.
bool names_a_folder(const std::vector<std::string>& paths);

}  // namespace cli

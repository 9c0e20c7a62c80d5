#include <optional>
#include <string>
#include <string_view>

#include "conversion/job.hpp"

namespace conversion {
namespace {

// The path less a final `extension`; a path that ends in the extension's letters
// without its dot keeps all of them.
std::string strip_final(std::string_view path, std::string_view extension) {
    if (path.ends_with(extension)) {
        path.remove_suffix(extension.size());
    }
    return std::string(path);
}

}  // namespace

// Works on bytes: the tested endings are ASCII, and in UTF-8 an ASCII byte is
// never part of another character, so bytes and characters agree here.
std::optional<std::string> check_file(std::string_view path) {
    std::string base;
    if (path.ends_with("xls")) {
        base = strip_final(path, ".xls");
    } else if (path.ends_with("xlsx")) {
        base = strip_final(path, ".xlsx");
    } else {
        return std::nullopt;
    }
    if (base.empty()) {
        return std::nullopt;
    }
    return base;
}

}  // namespace conversion

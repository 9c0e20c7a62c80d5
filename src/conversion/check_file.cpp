#include <optional>
#include <string>
#include <string_view>

#include "conversion/workbook_name.hpp"

namespace conversion {
namespace {

char folded(char c, LetterCase rule) {
    return rule == LetterCase::ignored && c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool ends_in(std::string_view name, std::string_view letters, LetterCase rule) {
    if (name.size() < letters.size()) {
        return false;
    }
    name.remove_prefix(name.size() - letters.size());
    for (std::size_t i = 0; i < letters.size(); ++i) {
        if (folded(name[i], rule) != letters[i]) {
            return false;
        }
    }
    return true;
}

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
WorkbookExtension workbook_extension(std::string_view name, LetterCase rule) {
    if (ends_in(name, "xls", rule)) {
        return WorkbookExtension::xls;
    }
    if (ends_in(name, "xlsx", rule)) {
        return WorkbookExtension::xlsx;
    }
    return WorkbookExtension::none;
}

std::string_view dotted(WorkbookExtension extension) {
    switch (extension) {
    case WorkbookExtension::xls: return ".xls";
    case WorkbookExtension::xlsx: return ".xlsx";
    case WorkbookExtension::none: break;
    }
    return {};
}

std::optional<std::string> check_file(std::string_view path) {
    const WorkbookExtension extension = workbook_extension(path, LetterCase::exact);
    if (extension == WorkbookExtension::none) {
        return std::nullopt;
    }
    const std::string base = strip_final(path, dotted(extension));
    if (base.empty()) {
        return std::nullopt;
    }
    return base;
}

}  // namespace conversion

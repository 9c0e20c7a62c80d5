// What a workbook's name must end in. One test, with the case rule as its
// parameter: the window's check compares exactly, a folder's files and the
// memory estimate without case.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace conversion {

enum class WorkbookExtension { none, xls, xlsx };
enum class LetterCase { exact, ignored };

// Which workbook extension's letters ("xls" or "xlsx") `name` ends in, ASCII
// letters compared by `rule`. The dot before them is the caller's to require.
WorkbookExtension workbook_extension(std::string_view name, LetterCase rule);

// The extension with its dot: ".xls", ".xlsx", or empty for none.
std::string_view dotted(WorkbookExtension extension);

// The window's check: the path less a final ".xls" or ".xlsx" (case-sensitive),
// or nothing when the path ends neither in "xls" nor in "xlsx" or the base name
// would be empty.
std::optional<std::string> check_file(std::string_view path);

}  // namespace conversion

// Which number formats show a date, a time or both, so that a serial number
// in such a cell is written as a date rather than as the bare number.
#pragma once

#include <string_view>
#include <unordered_map>

namespace workbook {

enum class FormatClass {
    general,    // any number format that is no date or time
    date,       // "YYYY-MM-DD"
    time,       // "HH:MM:SS"
    date_time,  // "YYYY-MM-DD HH:MM:SS"
    elapsed,    // total hours, "H:MM:SS"
};

// Classifies a format code by its first section.
FormatClass classify_format_code(std::string_view code);

// The class of a built-in format id, with the zh-CN meanings of the locale-dependent ones.
FormatClass builtin_format_class(int id);

// The formats of one workbook: a code defined in the workbook wins over the
// built-in id with the same number.
class NumberFormats {
public:
    void define(int id, std::string_view code);
    FormatClass class_of(int id) const;

private:
    std::unordered_map<int, FormatClass> defined_;
};

}  // namespace workbook

#include "workbook/xml2003/cell_value.hpp"

#include <charconv>
#include <system_error>

#include "workbook/cell_text.hpp"

namespace workbook::xml2003 {

namespace {

std::string_view trimmed(std::string_view text) noexcept {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && space(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && space(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool parse_decimal(std::string_view text, double& value) noexcept {
    if (text.starts_with('+')) {
        text.remove_prefix(1);
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// Excel writes a time of day as a moment on the day before 1900-01-01, its serial 0.
constexpr std::string_view time_of_day_prefix = "1899-12-31T";

}  // namespace

bool parse_data_type(std::string_view text, DataType& type) noexcept {
    if (text == "Number") {
        type = DataType::number;
    } else if (text == "String") {
        type = DataType::string;
    } else if (text == "Boolean") {
        type = DataType::boolean;
    } else if (text == "DateTime") {
        type = DataType::date_time;
    } else if (text == "Error") {
        type = DataType::error;
    } else {
        return false;
    }
    return true;
}

CellText append_cell_text(std::string& out, DataType type, std::string_view value, FormatClass format, bool date1904) {
    if (type == DataType::string) {
        out.append(value);  // exactly as written, spaces and line breaks included
        return {true, false};
    }
    const std::string_view text = trimmed(value);
    if (text.empty()) {
        return {true, true};
    }
    switch (type) {
    case DataType::number: {
        if (format == FormatClass::general && is_shortest_number_text(text)) {
            out.append(text);
            return {true, true};
        }
        double number = 0;
        if (!parse_decimal(text, number)) {
            return {false, true};
        }
        append_serial(out, number, format, date1904);
        return {true, true};
    }
    case DataType::boolean:
        if (text == "1" || text == "true" || text == "TRUE") {
            append_bool(out, true);
        } else if (text == "0" || text == "false" || text == "FALSE") {
            append_bool(out, false);
        } else {
            return {false, true};
        }
        return {true, true};
    case DataType::date_time: {
        // The text is a calendar moment, the same in either date system.
        const bool time_of_day = format == FormatClass::general && text.starts_with(time_of_day_prefix);
        return {append_iso8601(out, text, time_of_day ? FormatClass::time : format), true};
    }
    case DataType::error: out.append(text); return {true, false};
    case DataType::string: break;
    }
    return {true, false};
}

}  // namespace workbook::xml2003

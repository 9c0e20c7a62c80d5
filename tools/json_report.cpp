#include "json_report.hpp"

#include <array>
#include <cstdint>
#include <cstdio>

#include "platform/utf8_path.hpp"
#include "workbook/error.hpp"

namespace cli {
namespace {

// The length of the valid UTF-8 sequence at the start of `text`, or 0.
std::size_t utf8_sequence(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead < 0x80) {
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

void append_escape(std::string& out, unsigned value) {
    std::array<char, 8> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "\\u%04x", value);
    out.append(buffer.data());
}

}  // namespace

std::string json_string(std::string_view text) {
    std::string out = "\"";
    while (!text.empty()) {
        const char c = text.front();
        const std::size_t length = utf8_sequence(text);
        if (length == 0) {
            append_escape(out, 0xDC00U + static_cast<unsigned char>(c));
            text.remove_prefix(1);
            continue;
        }
        switch (c) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                append_escape(out, static_cast<unsigned char>(c));
            } else {
                out.append(text.substr(0, length));
            }
        }
        text.remove_prefix(length);
    }
    out.push_back('"');
    return out;
}

std::string report_line(std::string_view path, const conversion::JobOutcome& outcome, double seconds) {
    const bool converted = outcome.result == conversion::JobResult::converted;
    std::string line = "{\"path\":" + json_string(path) + ",\"outputs\":[";
    for (std::size_t i = 0; i < outcome.outputs.size(); ++i) {
        line += (i == 0 ? "" : ",") + json_string(outcome.outputs[i]);
    }
    line += "],\"status\":";
    line += converted ? "\"converted\"" : "\"failed\"";
    if (!converted) {
        line += ",\"kind\":" + json_string(outcome.kind) + ",\"message\":" + json_string(outcome.message);
    }
    std::array<char, 32> number{};
    std::snprintf(number.data(), number.size(), "%.3f", seconds);
    line += ",\"rows\":" + std::to_string(outcome.rows) + ",\"columns\":" + std::to_string(outcome.columns) +
            ",\"seconds\":" + number.data() + "}";
    return line;
}

ReportFile::ReportFile(const std::string& path)
    : out_(platform::path_from_utf8(path), std::ios::binary | std::ios::app) {
    if (!out_) {
        throw workbook::with_context(workbook::Error(workbook::ErrorKind::write_failed, "无法打开报告档案 " + path),
                                     "report");
    }
}

void ReportFile::write(std::string_view path, const conversion::JobOutcome& outcome, double seconds) {
    const std::string line = report_line(path, outcome, seconds) + "\n";
    const std::lock_guard lock(mutex_);
    out_ << line << std::flush;
}

}  // namespace cli

#include "json_report.hpp"

#include <array>
#include <cstdint>
#include <cstdio>

#include "platform/utf8_path.hpp"
#include "workbook/error.hpp"
#include "workbook/utf8.hpp"

namespace cli {
namespace {

// The length of the valid UTF-8 sequence at the start of `text`, or 0.
std::size_t utf8_sequence(std::string_view text) {
    return workbook::decode_utf8(text).length;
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
            // Only the bad byte is used up, so the byte after it is tried again as the start of a
            // sequence.
            append_escape(out, 0xDC00U + static_cast<unsigned char>(c));
            text.remove_prefix(1);
            continue;
        }
        // Only the first byte of a valid sequence decides; a multi-byte lead byte is 0xC0 or
        // above, so it falls to default and is copied whole.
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
    // kind and message appear only for failures; rows, columns and seconds appear in every line.
    if (!converted) {
        line += ",\"kind\":" + json_string(outcome.kind) + ",\"message\":" + json_string(outcome.message);
    }
    std::array<char, 32> number{};
    // Three decimals, so 1.23456 seconds is written as 1.235.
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
    // The line is built before the lock is taken, so only the write and the flush are serialized,
    // and lines from different threads never mix.
    const std::string line = report_line(path, outcome, seconds) + "\n";
    const std::lock_guard lock(mutex_);
    out_ << line << std::flush;
}

}  // namespace cli

/*
 * Finds Excel's worksheet list in a saved page by plain substring search over an ASCII-lowercased
 * copy, so tags match in any case while names and links are cut from the original text at the same
 * offsets. Each <x:ExcelWorksheet> entry, up to its closing tag, yields its <x:Name> text and the
 * href of its <x:WorksheetSource>. Both have their XML entities and numeric character references
 * decoded into UTF-8. Entries with an empty or missing name are dropped.
 */
#include "workbook/html/workbook_sheet_list.hpp"

#include <algorithm>
#include <cstdint>

namespace workbook::html {

namespace {

// Only A to Z change, byte for byte, so the folded copy keeps the original's length and offsets,
// which between and source_of rely on.
std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return out;
}

void append_code_point(std::string& out, std::uint32_t point) {
    // Zero, surrogates and values past Unicode all become U+FFFD; so does a reference with a bad
    // digit, which sets point to 0.
    if (point == 0 || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
        point = 0xFFFD;
    }
    if (point < 0x80) {
        out += static_cast<char>(point);
    } else if (point < 0x800) {
        // For U+00E9 this writes 0xC0 | 0x03 = 0xC3, then 0x80 | 0x29 = 0xA9.
        out += static_cast<char>(0xC0 | (point >> 6U));
        out += static_cast<char>(0x80 | (point & 0x3FU));
    } else if (point < 0x10000) {
        out += static_cast<char>(0xE0 | (point >> 12U));
        out += static_cast<char>(0x80 | ((point >> 6U) & 0x3FU));
        out += static_cast<char>(0x80 | (point & 0x3FU));
    } else {
        out += static_cast<char>(0xF0 | (point >> 18U));
        out += static_cast<char>(0x80 | ((point >> 12U) & 0x3FU));
        out += static_cast<char>(0x80 | ((point >> 6U) & 0x3FU));
        out += static_cast<char>(0x80 | (point & 0x3FU));
    }
}

// The XML entities and character references of a name.
std::string decode_entities(std::string_view text) {
    std::string out;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const std::size_t semicolon = text[at] == '&' ? text.find(';', at) : std::string_view::npos;
        // An ampersand with no semicolon within ten characters stays literal, so "AT&T" passes
        // through unchanged.
        if (semicolon == std::string_view::npos || semicolon - at > 10) {
            out += text[at];
            continue;
        }
        const std::string_view entity = text.substr(at + 1, semicolon - at - 1);
        if (entity == "amp") {
            out += '&';
        } else if (entity == "lt") {
            out += '<';
        } else if (entity == "gt") {
            out += '>';
        } else if (entity == "quot") {
            out += '"';
        } else if (entity == "apos") {
            out += '\'';
        } else if (entity.size() > 1 && entity[0] == '#') {
            const bool hex = entity[1] == 'x' || entity[1] == 'X';
            std::uint32_t point = 0;
            for (const char c : entity.substr(hex ? 2 : 1)) {
                const int digit = c >= '0' && c <= '9'          ? c - '0'
                                  : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                                  : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                                : -1;
                if (digit < 0) {
                    point = 0;
                    break;
                }
                // The cap at 0x110000 keeps the sum from overflowing and still lies past 0x10FFFF,
                // so append_code_point puts U+FFFD in its place.
                point = std::min<std::uint32_t>(point * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit), 0x110000);
            }
            append_code_point(out, point);
        } else {
            // An unknown name such as "&nbsp;" stays literal: only the ampersand is copied, and
            // scanning goes on at the next character.
            out += text[at];
            continue;
        }
        // Jumping to the semicolon consumes the whole reference, and the loop's increment steps
        // past it.
        at = semicolon;
    }
    return out;
}

std::string_view between(std::string_view text, std::string_view folded, std::string_view open,
                         std::string_view close) {
    // The search runs on the folded copy and the cut is taken from the original; a missing open or
    // close tag gives an empty view.
    const std::size_t start = folded.find(open);
    if (start == std::string_view::npos) {
        return {};
    }
    const std::size_t end = folded.find(close, start + open.size());
    if (end == std::string_view::npos) {
        return {};
    }
    return text.substr(start + open.size(), end - start - open.size());
}

std::string source_of(std::string_view entry, std::string_view folded) {
    const std::size_t tag = folded.find("<x:worksheetsource");
    if (tag == std::string_view::npos) {
        return {};
    }
    const std::size_t href = folded.find("href", tag);
    const std::size_t end = folded.find('>', tag);
    // The href has to come before the first '>' after the tag, so an href of some later tag is not
    // taken.
    if (href == std::string_view::npos || href > end) {
        return {};
    }
    const std::size_t quote = entry.find_first_of("\"'", href);
    if (quote == std::string_view::npos || quote > end) {
        return {};
    }
    // The closing quote matches whichever quote opened the value, so one kind of quote may appear
    // inside the other.
    const std::size_t close = entry.find(entry[quote], quote + 1);
    if (close == std::string_view::npos) {
        return {};
    }
    return decode_entities(entry.substr(quote + 1, close - quote - 1));
}

}  // namespace

std::vector<ListedSheet> workbook_sheet_list(std::string_view utf8) {
    const std::string folded = lower(utf8);
    std::vector<ListedSheet> sheets;
    constexpr std::string_view open = "<x:excelworksheet>";
    constexpr std::string_view close = "</x:excelworksheet>";
    // Each search resumes one past the last opening tag.
    for (std::size_t at = folded.find(open); at != std::string::npos; at = folded.find(open, at + 1)) {
        const std::size_t end = folded.find(close, at);
        // An opening tag with no closing tag after it ends the scan, since no later opening tag
        // can have one either.
        if (end == std::string::npos) {
            break;
        }
        const std::string_view entry = utf8.substr(at, end - at);
        const std::string_view folded_entry = std::string_view(folded).substr(at, end - at);
        const std::string_view name = between(entry, folded_entry, "<x:name>", "</x:name>");
        if (!name.empty()) {
            sheets.push_back({decode_entities(name), source_of(entry, folded_entry)});
        }
    }
    return sheets;
}

}  // namespace workbook::html

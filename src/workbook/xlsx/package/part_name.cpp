/*
 * Turns relationship targets into package part names and derives the forms that parts are looked
 * up by. resolve_target joins a target onto its source part's folder and flattens the result into
 * slash-separated segments; part_key gives the case- and separator-insensitive key under which
 * ZipArchive indexes its entries; relationships_part_of names the .rels part that sits beside a
 * given part.
 */
#include "workbook/xlsx/package/part_name.hpp"

#include <vector>

namespace workbook::xlsx {

std::string resolve_target(std::string_view source_part, std::string_view target) {
    // A target may carry a query or fragment that names no part of its own.
    target = target.substr(0, target.find_first_of("?#"));

    std::string joined;
    // An absolute target ignores the source's folder; its leading separator later falls away as an
    // empty segment.
    if (!target.empty() && (target.front() == '/' || target.front() == '\\')) {
        joined = target;
    } else {
        // Example: source "xl/workbook.xml" and target "worksheets/sheet1.xml" give
        // "xl/worksheets/sheet1.xml"; a source with no slash, such as "" for the package, adds no
        // folder.
        const std::size_t slash = source_part.rfind('/');
        if (slash != std::string_view::npos) {
            joined = source_part.substr(0, slash + 1);
        }
        joined += target;
    }

    std::vector<std::string_view> segments;
    const std::string_view all(joined);
    std::size_t start = 0;
    // The loop also runs with start equal to the size, so a last segment that ends the string is
    // still taken. Backslashes split segments just as slashes do. A ".." above the root is dropped
    // rather than rejected: "../../a" from "xl/x.xml" gives "a".
    while (start <= all.size()) {
        std::size_t end = all.find_first_of("/\\", start);
        if (end == std::string_view::npos) {
            end = all.size();
        }
        const std::string_view segment = all.substr(start, end - start);
        if (segment == "..") {
            if (!segments.empty()) {
                segments.pop_back();
            }
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        start = end + 1;
    }

    std::string part;
    for (const std::string_view segment : segments) {
        if (!part.empty()) {
            part += '/';
        }
        part += segment;
    }
    return part;
}

std::string part_key(std::string_view name) {
    std::string key(name);
    for (char& c : key) {
        if (c == '\\') {
            c = '/';
        } else if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return key;
}

std::string relationships_part_of(std::string_view part) {
    const std::size_t slash = part.rfind('/');
    if (slash == std::string_view::npos) {
        return "_rels/" + std::string(part) + ".rels";
    }
    return std::string(part.substr(0, slash + 1)) + "_rels/" + std::string(part.substr(slash + 1)) + ".rels";
}

}  // namespace workbook::xlsx

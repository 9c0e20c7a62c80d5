/*
 * Turns the developer's path switch into a PathChoice, and records for each part which reading
 * read it, so that describe can join them into one log line.
 */
#include "workbook/read_paths.hpp"

namespace workbook {

std::optional<PathChoice> parse_path_choice(std::string_view text) {
    PathChoice choice;
    bool any = false;
    // Each comma-separated word is taken in turn. A later reading word replaces an earlier one,
    // while "strict" adds to it, so "slices,strict" gives slices with strict set.
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view word = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        if (word == "expat" || word == "parser") {
            choice.reading = PathChoice::Reading::reference;
        } else if (word == "scanner") {
            choice.reading = PathChoice::Reading::one_piece;
        } else if (word == "slices") {
            choice.reading = PathChoice::Reading::slices;
        } else if (word == "strict") {
            choice.strict = true;
        } else if (word != "usual") {
            // An unknown word, or an empty one as between two commas, rejects the whole text.
            return std::nullopt;
        }
        any = true;
    }
    if (!any) {
        return std::nullopt;
    }
    return choice;
}

void ReadPaths::note(std::string_view part, std::string_view reading, std::string_view handed_over) {
    parts.push_back({std::string(part), std::string(reading), std::string(handed_over)});
}

std::string ReadPaths::describe() const {
    std::string text;
    for (const PartPath& path : parts) {
        if (!text.empty()) {
            text.append("; ");
        }
        text.append(path.part).append(": ").append(path.reading);
        // A part that no fast reading gave up gets no parentheses.
        if (!path.handed_over.empty()) {
            text.append(" (").append(path.handed_over).append(")");
        }
    }
    return text;
}

}  // namespace workbook

// Which reading read each part of a file, for the developer who must find the
// reader of a wrong cell: readers do not log, so they note it here and the job
// logs it. A switch forces one reading, so that a cell can be bisected by path.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace workbook {

// The readings that a reader with several may use (.xlsx: slices, the scanner in
// one piece, the XML parser; XML spreadsheets: prefixes resolved by the reader,
// the XML parser with namespaces; a web page: the fast reading, the HTML parser;
// each takes `reference` and `strict`). Readers with one reading pass it over.
struct PathChoice {
    enum class Reading : std::uint8_t {
        usual,      // the fastest that fits, down to the XML parser
        reference,  // the XML parser alone
        one_piece,  // the scanner in one piece, never slices
        slices,     // slices for every part, however small
    };
    Reading reading = Reading::usual;
    bool strict = false;  // a fast reading that gives up is an error instead of the XML parser's turn

    bool operator==(const PathChoice&) const = default;
};

// The environment variable that developers set to force a reading.
inline constexpr const char* path_choice_variable = "CONVERT_CSV_XLSX_PATH";

// "expat" (or "parser", which also names a web page's HTML parser), "scanner",
// "slices", "strict" (and "usual"), several joined by ',', e.g. "slices,strict".
// Nothing for an empty or unknown text.
std::optional<PathChoice> parse_path_choice(std::string_view text);

struct PartPath {
    std::string part;
    std::string reading;      // "slices", "scanner" or "expat"; a web page's "fast" or "gumbo"
    std::string handed_over;  // why a fast reading gave the part up, and where; empty when none did
};

struct ReadPaths {
    std::vector<PartPath> parts;  // in the order they were read

    void note(std::string_view part, std::string_view reading, std::string_view handed_over = {});
    // One line: "xl/sharedStrings.xml: scanner; xl/worksheets/sheet1.xml: expat (scanner left it: text at byte 120)".
    std::string describe() const;
};

}  // namespace workbook

// Which readings a part goes through, written once for the worksheet and the
// shared string table: slices on several threads, the scanner in one piece, and
// the XML parser, the reference, for what the others give up (read_again.hpp).
// The reading that read the part is noted for the job's log.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "workbook/error.hpp"
#include "workbook/read_paths.hpp"
#include "workbook/xlsx/slices/part_slices.hpp"
#include "workbook/xml/read_again.hpp"

namespace workbook::xlsx {

struct PartRoute {
    bool scanner_first = true;   // false: the XML parser alone
    SliceOptions slicing{};      // when a part is read in slices
    bool strict = false;         // a fast reading that gives up is an error instead of the XML parser's turn
    ReadPaths* paths = nullptr;  // where the reading that read the part is noted; null for no one
};

// The route that a developer's PathChoice asks for.
PartRoute route_for(const PathChoice& choice, ReadPaths* paths);

enum class PartReading : std::uint8_t { slices, scanner, xml_parser };

std::string_view reading_name(PartReading reading) noexcept;

// The error of a strict route when a fast reading gave the part up.
[[noreturn]] void fail_strict(std::string_view part_name, const xml::HandOver& hand_over);

// Reads a part along `route`: slices() and whole(HandOver&) return false when
// they leave the part to the next reading; reference() reads it or throws.
template <typename Slices, typename Whole, typename Reference>
PartReading read_part(std::string_view part_name, const PartRoute& route, Slices&& slices, Whole&& whole,
                      Reference&& reference) {
    const auto note = [&](PartReading reading, const xml::HandOver& hand_over) {
        if (route.paths != nullptr) {
            route.paths->note(part_name, reading_name(reading),
                              hand_over.empty() ? std::string() : "scanner left it: " + hand_over.why);
        }
    };
    xml::HandOver hand_over;
    if (route.scanner_first && slices()) {
        note(PartReading::slices, hand_over);
        return PartReading::slices;
    }
    if (route.scanner_first && whole(hand_over)) {
        note(PartReading::scanner, hand_over);
        return PartReading::scanner;
    }
    if (route.scanner_first && route.strict) {
        fail_strict(part_name, hand_over);
    }
    // Noted first, so that the trace of an error that the XML parser finds says why it read the part.
    note(PartReading::xml_parser, hand_over);
    reference();
    return PartReading::xml_parser;
}

}  // namespace workbook::xlsx

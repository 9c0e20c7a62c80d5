/*
 * Turns a developer's PathChoice into the PartRoute that read_part follows. Also names each
 * reading for the job's log, and builds the error that a strict route raises when the fast
 * readings give a part up.
 */
#include "workbook/xlsx/part_route.hpp"

namespace workbook::xlsx {

PartRoute route_for(const PathChoice& choice, ReadPaths* paths) {
    PartRoute route;
    route.strict = choice.strict;
    route.paths = paths;
    switch (choice.reading) {
    case PathChoice::Reading::usual: break;
    case PathChoice::Reading::reference: route.scanner_first = false; break;
    // The threshold becomes the largest uint64, so no part is large enough to be sliced and the
    // fast reading takes it whole.
    case PathChoice::Reading::one_piece: route.slicing.min_part_size = ~std::uint64_t{0}; break;
    case PathChoice::Reading::slices:
        // Small slices on three readers, so that even a small part is cut at several rows.
        route.slicing = {.threads = 3, .slice_size = 256, .max_slice = 4096, .min_part_size = 0};
        break;
    }
    return route;
}

std::string_view reading_name(PartReading reading) noexcept {
    switch (reading) {
    case PartReading::slices: return "slices";
    case PartReading::scanner: return "scanner";
    case PartReading::xml_parser: return "expat";
    }
    // Reached only for a value outside the three enumerators, such as one cast from a number.
    return "unknown";
}

void fail_strict(std::string_view part_name, const xml::HandOver& hand_over) {
    // An empty hand_over is reported as the slices having given up. The part name is the outermost
    // context.
    throw with_context(
        with_context(Error(ErrorKind::unsupported, "快速读取放弃了这个部件（严格模式）"),
                     "left to the XML parser: " + (hand_over.empty() ? std::string("slices") : hand_over.why)),
        "part " + std::string(part_name));
}

}  // namespace workbook::xlsx

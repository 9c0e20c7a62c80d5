/*
 * Streams one package entry, inflated as it is read, through the XML parser into a handler. Any
 * Error from either stage gets the part name as context before it leaves.
 */
#include "workbook/xlsx/part_reader.hpp"

#include <string>

#include "workbook/error.hpp"

namespace workbook::xlsx {

void parse_part(const ZipArchive& archive, std::uint64_t entry, std::string_view part_name, XmlHandler& handler) {
    try {
        ZipEntryReader reader = archive.open_entry(entry);
        XmlParser parser(handler);
        parser.parse([&reader](std::span<char> buffer) { return reader.read(buffer); });
    } catch (Error& error) {
        error.add_context("part " + std::string(part_name));
        // Rethrows the same object, so its kind and the added context survive. Exceptions that are
        // not Error pass through without the part name.
        throw;
    }
}

}  // namespace workbook::xlsx

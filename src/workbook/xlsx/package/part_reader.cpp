#include "workbook/xlsx/package/part_reader.hpp"

#include <string>

#include "workbook/error.hpp"
#include "workbook/xlsx/bytes/read_ahead.hpp"

namespace workbook::xlsx {

void parse_part(const ZipArchive& archive, std::uint64_t entry, std::string_view part_name, xml::XmlHandler& handler,
                ReadProgress* progress) {
    try {
        ZipEntryReader reader = archive.open_entry(entry);
        xml::XmlParser parser(handler);
        ProgressPass pass(progress);
        // A large part inflates on a second thread while it is parsed on this one.
        ReadAhead ahead(counted_reads(reader, pass), read_ahead_shape(reader.declared_size()));
        parser.parse([&ahead](std::span<char> buffer) { return ahead.read(buffer); }, reader.declared_size());
    } catch (Error& error) {
        error.add_context("part " + std::string(part_name));
        throw;
    }
}

}  // namespace workbook::xlsx

// Feeding one package part to an XML handler, straight from the inflating entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "workbook/read_progress.hpp"
#include "workbook/xlsx/package/zip_archive.hpp"
#include "workbook/xml/xml_parser.hpp"

namespace workbook::xlsx {

// The reads of an entry for a ReadAhead, each one's bytes counted in `pass`.
inline auto counted_reads(ZipEntryReader& reader, ProgressPass& pass) {
    return [&reader, &pass](std::span<char> buffer) {
        const std::size_t count = reader.read(buffer);
        pass.add(count);
        return count;
    };
}

// Throws Error naming the part as context when the entry or its XML is broken.
// `progress`, if any, counts the inflated bytes as one pass.
void parse_part(const ZipArchive& archive, std::uint64_t entry, std::string_view part_name, xml::XmlHandler& handler,
                ReadProgress* progress = nullptr);

}  // namespace workbook::xlsx

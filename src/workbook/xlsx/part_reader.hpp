// Feeding one package part to an XML handler, straight from the inflating entry.
#pragma once

#include <cstdint>
#include <string_view>

#include "workbook/xlsx/xml_parser.hpp"
#include "workbook/xlsx/zip_archive.hpp"

namespace workbook::xlsx {

// Throws Error naming the part as context when the entry or its XML is broken.
void parse_part(const ZipArchive& archive, std::uint64_t entry, std::string_view part_name, XmlHandler& handler);

}  // namespace workbook::xlsx

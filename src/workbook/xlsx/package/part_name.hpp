// Part names of an OPC package and the relationship targets that lead to them.
// Part names are kept without their leading slash, as zip entries are named.
#pragma once

#include <string>
#include <string_view>

namespace workbook::xlsx {

// The part that a relationship of `source_part` ("" for the package itself) points
// at: relative targets are taken from the source part's folder, "." and ".." are
// resolved, and an absolute target starts at the package root.
std::string resolve_target(std::string_view source_part, std::string_view target);

// The form in which part names compare: packaging conventions ignore ASCII case,
// and some tools write zip entry names with backslashes.
std::string part_key(std::string_view name);

// Where the relationships of a part are kept: "xl/workbook.xml" -> "xl/_rels/workbook.xml.rels",
// "" -> "_rels/.rels".
std::string relationships_part_of(std::string_view part);

}  // namespace workbook::xlsx

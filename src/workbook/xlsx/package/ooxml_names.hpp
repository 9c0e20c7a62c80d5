// The namespace URIs of the parts we read, in both the transitional and the
// strict (ISO) vocabulary. Elements are matched on namespace URI and local name,
// never on the prefix that a producer chose.
#pragma once

#include <string_view>

namespace workbook::xlsx {

inline constexpr std::string_view spreadsheet_ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline constexpr std::string_view spreadsheet_strict_ns = "http://purl.oclc.org/ooxml/spreadsheetml/main";

inline constexpr std::string_view relationship_attr_ns =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr std::string_view relationship_attr_strict_ns =
    "http://purl.oclc.org/ooxml/officeDocument/relationships";

// Shared by both vocabularies.
inline constexpr std::string_view package_relationships_ns =
    "http://schemas.openxmlformats.org/package/2006/relationships";
inline constexpr std::string_view content_types_ns = "http://schemas.openxmlformats.org/package/2006/content-types";

inline bool is_spreadsheet_ns(std::string_view ns) noexcept {
    return ns == spreadsheet_ns || ns == spreadsheet_strict_ns;
}

// The namespaces under which Excel 2007's beta releases wrote SpreadsheetML
// ("…/excel/2006/…", "…/spreadsheetml/2006/5/main"): a format of its own.
inline bool is_prerelease_spreadsheet_ns(std::string_view ns) noexcept {
    return ns.starts_with("http://schemas.microsoft.com/office/excel/2006/") ||
           (ns.starts_with("http://schemas.openxmlformats.org/spreadsheetml/2006/") && ns.ends_with("/main") &&
            ns != spreadsheet_ns);
}

inline bool is_relationship_attr_ns(std::string_view ns) noexcept {
    return ns == relationship_attr_ns || ns == relationship_attr_strict_ns;
}

}  // namespace workbook::xlsx

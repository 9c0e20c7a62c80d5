// What a file is, told from its first bytes rather than its name: many systems
// save web pages and text under an .xls name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace workbook {

enum class ContentKind {
    zip,                  // a zip package: .xlsx (or .ods, .xlsb, ...)
    compound_file,        // an OLE2 compound file: .xls, or an encrypted .xlsx
    biff_stream,          // a bare BIFF record stream: Excel 2.x-4.0 files, or BIFF5/8 in no compound file
    xml_spreadsheet2003,  // the XML spreadsheet of Excel 2002/2003
    empty,
    html,  // a web page, also MHTML
    xml,   // other XML
    csv,   // text in comma-, semicolon- or tab-separated columns
    text,  // other plain text
    unknown,
};

struct Sniffed {
    ContentKind kind = ContentKind::unknown;
    char delimiter = ',';  // for csv
    int biff_version = 0;  // for biff_stream: 2, 3, 4 or 5 (5 and later)
};

// `head` is the start of the file; `file_size` its whole length.
Sniffed sniff_content(std::span<const std::byte> head, std::uint64_t file_size);

// A short Chinese phrase that says what the content is, for the "not a workbook"
// error of a kind that no reader takes (empty, other XML, unknown).
std::string describe_content(const Sniffed& sniffed);

}  // namespace workbook

/*
 * Classifies a file from its first bytes. Binary signatures for zip, compound files and bare BIFF
 * streams are tested first. Then the head is decoded as text, lowercased in ASCII, and tested for
 * an XML spreadsheet, a web page, other XML, delimited columns and finally plain text. A control
 * byte that no text file holds makes the kind unknown.
 */
#include "workbook/sniff.hpp"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

#include "workbook/cell_text.hpp"

namespace workbook {

namespace {

constexpr std::string_view compound_file_magic = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

bool starts_with_any(std::string_view text, std::initializer_list<std::string_view> prefixes) {
    for (const std::string_view prefix : prefixes) {
        if (text.starts_with(prefix)) {
            return true;
        }
    }
    return false;
}

unsigned read_u16(std::string_view bytes, std::size_t at) {
    return static_cast<unsigned char>(bytes[at]) |
           (static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1])) << 8U);
}

// The BIFF version of a stream that opens with a BOF record, or 0. The record's
// length and sheet type must fit too, so that random bytes rarely pass.
int biff_version_of(std::string_view bytes) {
    // The id, length and type fields end at byte 8, so a shorter head cannot be checked.
    if (bytes.size() < 8) {
        return 0;
    }
    const unsigned id = read_u16(bytes, 0);
    const unsigned length = read_u16(bytes, 2);
    const unsigned type = read_u16(bytes, 6);
    const bool sheet_type = type == 0x0010 || type == 0x0020 || type == 0x0040;
    // Each record id fixes one version and accepts only its own length and set of types. An id of
    // 0x0809 with length 8 or 16 and a listed type gives 5; any other combination gives 0.
    switch (id) {
    case 0x0009: return length == 4 && sheet_type ? 2 : 0;
    case 0x0209: return length == 6 && sheet_type ? 3 : 0;
    case 0x0409: return length == 6 && (sheet_type || type == 0x0100) ? 4 : 0;
    case 0x0809:
        return (length == 8 || length == 16) && (sheet_type || type == 0x0005 || type == 0x0006 || type == 0x0100) ? 5
                                                                                                                   : 0;
    default: return 0;
    }
}

// The head as UTF-8 text, or nothing when it holds bytes that no text file has.
// Bytes above 0x7F pass unchecked: the text may be in a legacy code page such as GBK.
std::optional<std::string> as_text(std::string_view bytes) {
    std::string text;
    const bool bom16 = bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
    // XML in UTF-16 may go without a byte order mark: its "<" tells the order.
    const bool xml16 = bytes.starts_with(std::string_view("<\0", 2)) || bytes.starts_with(std::string_view("\0<", 2));
    if (bom16 || xml16) {
        // A byte order mark of FF FE, or "<" as the first byte, means low byte first; FE FF, or a
        // leading zero byte, means high byte first.
        const bool little_endian = bytes[0] == '\xFF' || bytes[0] == '<';
        std::u16string units;
        // Units are built two bytes at a time, so a final odd byte is left out.
        for (std::size_t at = bom16 ? 2 : 0; at + 1 < bytes.size(); at += 2) {
            const auto first = static_cast<unsigned char>(bytes[at]);
            const auto second = static_cast<unsigned char>(bytes[at + 1]);
            units.push_back(static_cast<char16_t>(little_endian ? first | (second << 8U) : (first << 8U) | second));
        }
        append_utf16(text, units);
    } else {
        if (bytes.starts_with("\xEF\xBB\xBF")) {
            bytes.remove_prefix(3);
        }
        text.assign(bytes);
    }
    // Control characters are checked after conversion, so the zero bytes of UTF-16 text do not
    // reject it.
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool control = byte < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v' &&
                             byte != 0x1A && byte != 0x1B;
        if (control || byte == 0x7F) {
            return std::nullopt;
        }
    }
    return text;
}

// Only A to Z are changed, so the bytes of a legacy code page pass unaltered.
std::string ascii_lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

// Text whose lines all hold the same separator is taken for delimited columns.
std::optional<char> column_delimiter(std::string_view text, bool complete) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    // When the head is not the whole file, its last line may be cut off, so a line with no newline
    // after it counts only when complete is set.
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            if (complete) {
                lines.push_back(text.substr(start));
            }
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    std::optional<char> best;
    std::size_t best_count = 0;
    // The delimiter with the largest total wins, provided it appears on every non-blank line. On a
    // tie the earlier of tab, comma and semicolon stays, since only a larger total replaces best:
    // in a complete "a,b;c\nd,e;f" comma and semicolon both total 2, and comma is kept.
    for (const char delimiter : {'\t', ',', ';'}) {
        std::size_t total = 0;
        bool on_every_line = false;
        for (const std::string_view line : lines) {
            // Lines of only spaces or carriage returns are skipped, so blank lines, including a
            // lone "\r" from CRLF endings, do not rule a delimiter out.
            if (line.find_first_not_of(" \r") == std::string_view::npos) {
                continue;
            }
            const auto count = static_cast<std::size_t>(std::count(line.begin(), line.end(), delimiter));
            on_every_line = count > 0;
            if (!on_every_line) {
                break;
            }
            total += count;
        }
        if (on_every_line && total > best_count) {
            best = delimiter;
            best_count = total;
        }
    }
    return best;
}

// Whether the root element is Workbook in the XML spreadsheet's namespace, past the
// XML declaration, processing instructions, comments and a DOCTYPE. A head that
// ends before the root counts when it holds the "Excel.Sheet" processing instruction.
bool is_xml_spreadsheet(std::string_view lower) {
    constexpr std::string_view ns = "urn:schemas-microsoft-com:office:spreadsheet";
    // The processing instruction may sit anywhere in the head; it decides only when the head runs
    // out before the root tag is complete.
    const bool excel_sheet = lower.find("progid=\"excel.sheet\"") != std::string_view::npos;
    std::size_t at = 0;
    for (;;) {
        at = lower.find_first_not_of(" \t\r\n", at);
        if (at == std::string_view::npos) {
            return excel_sheet;
        }
        const std::string_view rest = lower.substr(at);
        // Processing instructions end at "?>", comments at "-->", and other "<!" declarations such
        // as a DOCTYPE at the next ">".
        const std::string_view close = rest.starts_with("<?") ? "?>" : rest.starts_with("<!--") ? "-->" : "";
        if (!close.empty() || rest.starts_with("<!")) {
            const std::size_t end = lower.find(close.empty() ? ">" : close, at + 2);
            if (end == std::string_view::npos) {
                return excel_sheet;
            }
            at = end + (close.empty() ? 1 : close.size());
            continue;
        }
        if (!rest.starts_with("<")) {
            return false;
        }
        const std::size_t name_end = rest.find_first_of(" \t\r\n/>", 1);
        std::string_view name = rest.substr(1, name_end == std::string_view::npos ? rest.size() - 1 : name_end - 1);
        // A prefix is dropped, so "<ss:workbook" counts as workbook.
        if (const std::size_t colon = name.find(':'); colon != std::string_view::npos) {
            name.remove_prefix(colon + 1);
        }
        const std::size_t tag_end = rest.find('>');
        const std::string_view tag = rest.substr(0, tag_end);  // all of the head when it ends inside the tag
        // The namespace must be inside the root tag itself: a root tag that declares it passes,
        // while a bare "<workbook>" with no processing instruction does not.
        return name == "workbook" &&
               (tag.find(ns) != std::string_view::npos || (tag_end == std::string_view::npos && excel_sheet));
    }
}

}  // namespace

Sniffed sniff_content(std::span<const std::byte> head, std::uint64_t file_size) {
    if (file_size == 0 || head.empty()) {
        return {ContentKind::empty};
    }
    const std::string_view bytes(reinterpret_cast<const char*>(head.data()), head.size());
    // Binary signatures come before the text test, which would reject most of these heads for
    // their control bytes.
    if (starts_with_any(bytes, {std::string_view("PK\x03\x04", 4), std::string_view("PK\x05\x06", 4),
                                std::string_view("PK\x07\x08", 4)})) {
        return {ContentKind::zip};
    }
    if (bytes.starts_with(compound_file_magic)) {
        return {ContentKind::compound_file};
    }
    if (const int version = biff_version_of(bytes); version != 0) {
        return {ContentKind::biff_stream, ',', version};
    }

    const std::optional<std::string> text = as_text(bytes);
    if (!text) {
        return {ContentKind::unknown};
    }
    const std::string lower = ascii_lower(*text);
    const std::size_t first = lower.find_first_not_of(" \t\r\n\f\v");
    // A head of only whitespace is taken for plain text, not for an empty file.
    if (first == std::string::npos) {
        return {ContentKind::text};
    }
    const std::string_view start = std::string_view(lower).substr(first);
    // This is tested before the web page rules, because the lowered text of an XML spreadsheet
    // holds "<table", which would otherwise make it html.
    if (start.starts_with("<") && is_xml_spreadsheet(start)) {
        return {ContentKind::xml_spreadsheet2003};
    }
    // This matches a leading HTML tag or MIME header, or any markup that contains "<html" or
    // "<table" somewhere in the head, as after a long preamble.
    if (starts_with_any(start, {"<!doctype html", "<html", "<head", "<body", "<table", "<meta", "<title", "<style",
                                "mime-version:"}) ||
        (start.starts_with("<") &&
         (lower.find("<html") != std::string::npos || lower.find("<table") != std::string::npos))) {
        return {ContentKind::html};
    }
    if (start.starts_with("<")) {
        return {ContentKind::xml};
    }
    if (const auto delimiter = column_delimiter(*text, file_size <= head.size())) {
        return {ContentKind::csv, *delimiter};
    }
    return {ContentKind::text};
}

std::string describe_content(const Sniffed& sniffed) {
    // Every other kind has a reader, which says what is wrong with the file itself.
    switch (sniffed.kind) {
    case ContentKind::empty: return "文件是空的（0 字节）";
    case ContentKind::xml: return "内容其实是 XML 文本";
    default: return "内容既不是 .xlsx 也不是 .xls 的格式，无法识别";
    }
}

}  // namespace workbook

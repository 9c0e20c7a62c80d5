/*
 * Reads a saved web page or an MHTML message as sheets. Both entry points load the whole file and
 * branch on is_mime_message: an MHTML message is split into MIME parts, each HTML part is decoded
 * (with its budget charge held by ChargedPage) and kept as a sheet when it mentions a table, while
 * a plain page is decoded once and is a single sheet. The chosen page goes to read_page, which
 * drives progress and read_page_tables with a PageRoute naming the part, and throws not_workbook
 * when no table is found. sheet_names only names sheets; it never walks a page's tables.
 */
#include "workbook/html/html_reader.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

#include "workbook/error.hpp"
#include "workbook/html/mime_parts.hpp"
#include "workbook/html/page_encoding.hpp"
#include "workbook/html/page_tables.hpp"
#include "workbook/html/workbook_sheet_list.hpp"
#include "workbook/sheet_choice.hpp"

namespace workbook::html {

namespace {

// Views the loaded bytes as chars without copying, so the view borrows the file's storage.
std::string_view text_of(const LoadedFile& file) {
    return {reinterpret_cast<const char*>(file.bytes().data()), file.bytes().size()};
}

// A decoded page and what it is charged.
struct ChargedPage {
    DecodedPage page;
    BudgetCharge charge;
};

// The charge is taken before decode_page runs, so a page that would not fit fails before it is
// decoded; afterwards it is set to the text's real capacity, e.g. 1000 bytes charged 2000 up
// front, then whatever capacity the text ended with.
ChargedPage decode_charged(std::string_view bytes, std::string_view transport, MemoryBudget& budget) {
    // Decoding makes at most two bytes of UTF-8 of every byte of a page.
    BudgetCharge charge(budget, bytes.size() * 2);
    DecodedPage page = decode_page(bytes, transport);
    charge.set(page.text.capacity());
    return {std::move(page), std::move(charge)};
}

std::string name_of_page(std::string_view utf8, MemoryBudget& budget) {
    std::string title = page_title(utf8, budget);
    return title.empty() ? std::string("Sheet1") : title;
}

// A quick byte scan, not a parse: any '<' followed by "table" in any case counts, so "<TABLE" and
// "<tables" match, and so does a "<table" inside a comment or script. "</table" does not, as the
// slash comes first; a '<' within five bytes of the end yields a shorter name that never matches.
bool mentions_table(std::string_view text) {
    for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
        std::string name(text.substr(at + 1, 5));
        std::transform(name.begin(), name.end(), name.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
        if (name == "table") {
            return true;
        }
    }
    return false;
}

// An HTML part of an MHTML file that holds a table: one sheet.
struct SheetPart {
    std::size_t part;
    std::string name;
};

// Lower-cases ASCII so links and Content-Location compare without case: "Book_files/Sheet001.htm"
// and "book_files\sheet001.HTM" both give "sheet001.htm".
std::string last_segment(std::string_view location) {
    const std::size_t slash = location.find_last_of("/\\");
    std::string segment(slash == std::string_view::npos ? location : location.substr(slash + 1));
    std::transform(segment.begin(), segment.end(), segment.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return segment;
}

// Every HTML part is decoded, each charged only for its own loop pass, since `page` ends with the
// pass. The three vectors stay parallel to `sheets`, one entry per table part. Parts without a
// table are not sheets, but their sheet list still counts.
std::vector<SheetPart> sheet_parts(const std::vector<MimePart>& parts, MemoryBudget& budget) {
    std::vector<SheetPart> sheets;
    std::vector<std::string> locations;
    std::vector<std::string> titles;
    std::vector<ListedSheet> listed;
    for (std::size_t index = 0; index < parts.size(); ++index) {
        if (parts[index].media_type != "text/html") {
            continue;
        }
        const ChargedPage page = decode_charged(decoded_body(parts[index]), parts[index].charset, budget);
        // The list comes from the first HTML part that yields a non-empty one; later parts are not
        // read for a list.
        if (listed.empty()) {
            listed = workbook_sheet_list(page.page.text);
        }
        if (mentions_table(page.page.text)) {
            sheets.push_back({index, {}});
            locations.push_back(last_segment(parts[index].location));
            titles.push_back(page_title(page.page.text, budget));
        }
    }
    // Names are chosen in order: a listed sheet whose link ends in the part's location, else the
    // listed sheet at the same position when the list and the table parts number the same, else
    // the page title, else a numbered name.
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        const auto by_link = std::find_if(listed.begin(), listed.end(), [&](const ListedSheet& sheet) {
            return !sheet.source.empty() && last_segment(sheet.source) == locations[i];
        });
        if (by_link != listed.end()) {
            sheets[i].name = by_link->name;
        } else if (listed.size() == sheets.size()) {
            sheets[i].name = listed[i].name;
        } else if (!titles[i].empty()) {
            sheets[i].name = titles[i];
        } else {
            // Numbered among the table parts, not among all parts: the third table part is
            // "Sheet3" wherever it stands in the message.
            sheets[i].name = "Sheet" + std::to_string(i + 1);
        }
    }
    return sheets;
}

std::vector<std::string> names_of(const std::vector<SheetPart>& sheets) {
    std::vector<std::string> names;
    names.reserve(sheets.size());
    for (const SheetPart& sheet : sheets) {
        names.push_back(sheet.name);
    }
    return names;
}

const char* const no_table = "网页中没有表格";

// Progress is begun with the page's size in bytes before the walk. A page that mentioned "<table"
// may still throw here when the walk finds no table.
void read_page(std::string_view utf8, const SheetRequest& request, TableBuilder& table, std::string_view part) {
    if (request.progress != nullptr) {
        request.progress->begin(utf8.size());
    }
    ProgressPass progress(request.progress);
    // The part name lets the reading that walks this page be noted under that part in
    // request.paths.
    const PageRoute route{request.path, request.paths, part};
    if (!read_page_tables(utf8, request.budget, table, progress, route).has_table) {
        throw Error(ErrorKind::not_workbook, no_table);
    }
}

// The chosen part is decoded a second time here; sheet_parts released its decoding when it
// returned. Errors raised while reading gain context naming the part.
void read_mhtml(std::string_view message, const SheetRequest& request, TableBuilder& table) {
    const std::vector<MimePart> parts = mime_parts(message);
    const std::vector<SheetPart> sheets = sheet_parts(parts, request.budget);
    if (sheets.empty()) {
        throw Error(ErrorKind::not_workbook, "MHTML 文件中没有含表格的网页");
    }
    const std::vector<std::string> names = names_of(sheets);
    // choose_sheet returns an index into `names`, which is parallel to `sheets`.
    const SheetPart& sheet = sheets[choose_sheet(names, request.sheet)];
    const MimePart& part = parts[sheet.part];
    const ChargedPage page = decode_charged(decoded_body(part), part.charset, request.budget);
    try {
        read_page(page.page.text, request, table, part.location.empty() ? std::string_view("page") : part.location);
    } catch (Error& error) {
        // Without a location the part is named by its 1-based position among all MIME parts, not
        // among the sheets.
        error.add_context(part.location.empty() ? "第 " + std::to_string(sheet.part + 1) + " 部分" : part.location);
        throw;
    }
    if (request.found != nullptr) {
        *request.found = "单个文件网页（MHTML）";
    }
}

}  // namespace

// For MHTML this returns an empty list, without throwing, when no part holds a table; a plain page
// always gives one name, whether or not it has a table.
std::vector<std::string> sheet_names(const Source& source, MemoryBudget& budget) {
    const LoadedFile file(source, budget);
    const std::string_view bytes = text_of(file);
    if (is_mime_message(bytes)) {
        return names_of(sheet_parts(mime_parts(bytes), budget));
    }
    const ChargedPage page = decode_charged(bytes, {}, budget);
    return {name_of_page(page.page.text, budget)};
}

void read_sheet(const Source& source, const SheetRequest& request, TableBuilder& table) {
    const LoadedFile file(source, request.budget);
    const std::string_view bytes = text_of(file);
    if (is_mime_message(bytes)) {
        read_mhtml(bytes, request, table);
        return;
    }
    const ChargedPage page = decode_charged(bytes, {}, request.budget);
    const std::string name = name_of_page(page.page.text, request.budget);
    // The index is discarded: with one name, this call only checks request.sheet against it.
    choose_sheet(std::span(&name, 1), request.sheet);
    read_page(page.page.text, request, table, "page");
    if (request.found != nullptr) {
        *request.found = "网页（HTML，" + std::string(encoding_name(page.page.encoding)) + " 编码）";
    }
}

}  // namespace workbook::html

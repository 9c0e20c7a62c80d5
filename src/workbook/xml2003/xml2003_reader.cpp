#include "workbook/xml2003/xml2003_reader.hpp"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <span>
#include <string_view>

#include "workbook/error.hpp"
#include "workbook/xml/read_again.hpp"
#include "workbook/xml/xml_parser.hpp"
#include "workbook/xml2003/spreadsheet_handler.hpp"

namespace workbook::xml2003 {

namespace {

// Feeds the whole file to the handler, a block at a time, moving the progress on per block.
void parse(const Source& source, SpreadsheetHandler& handler, xml::NameMode names, ReadProgress* progress) {
    ProgressPass pass(progress);
    std::ifstream file;
    std::uint64_t offset = 0;
    if (!source.in_memory()) {
        file.open(source.path(), std::ios::binary);
        if (!file) {
            throw Error(ErrorKind::no_permission, "文件无法打开，可能没有读取权限或正被其他程序独占");
        }
    }
    xml::XmlParser parser(handler, names);
    parser.parse([&](std::span<char> buffer) -> std::size_t {
        std::size_t count = 0;
        if (source.in_memory()) {
            const std::span<const std::byte> bytes = source.bytes();
            count = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), bytes.size() - offset));
            std::memcpy(buffer.data(), bytes.data() + offset, count);
        } else {
            file.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            count = static_cast<std::size_t>(file.gcount());
            if (file.bad()) {
                throw Error(ErrorKind::no_permission, "读取文件时出错");
            }
        }
        offset += count;
        pass.add(count);
        return count;
    });
}

// The place that reading errors name, and the document's name among the read paths.
constexpr const char* document_place = "Excel 2003 XML 电子表格";
constexpr std::string_view document_name = "workbook";

constexpr std::string_view fast_reading = "prefixed";
constexpr std::string_view reference_reading = "expat";

// Reads the document with prefixes resolved by the handler, then, for what that
// leaves, with expat's namespaces; `reading` makes a fresh handler for each and
// drops what an earlier one gathered.
void read_document(const PathChoice& choice, ReadPaths* paths, const std::function<void(xml::NameMode)>& reading) {
    xml::HandOver hand_over;
    if (choice.reading != PathChoice::Reading::reference) {
        const bool read = xml::or_read_again(
            [&] {
                reading(xml::NameMode::prefixed);
                return true;
            },
            &hand_over);
        if (read) {
            if (paths != nullptr) {
                paths->note(document_name, fast_reading);
            }
            return;
        }
        if (choice.strict) {
            throw with_context(Error(ErrorKind::unsupported, "快速读取放弃了这个文件（严格模式）"),
                               "left to the XML parser: " + hand_over.why);
        }
    }
    // Noted first, so that the trace of an error that the reference finds says why it read the file.
    if (paths != nullptr) {
        paths->note(document_name, reference_reading,
                    hand_over.empty() ? "" : "fast reading left it: " + hand_over.why);
    }
    reading(xml::NameMode::expanded);
}

}  // namespace

std::vector<std::string> sheet_names(const Source& source, MemoryBudget& budget) {
    return sheet_names_along(source, budget, PathChoice{});
}

std::vector<std::string> sheet_names_along(const Source& source, MemoryBudget& budget, const PathChoice& path) {
    std::vector<std::string> names;
    try {
        read_document(path, nullptr, [&](xml::NameMode mode) {
            SpreadsheetHandler handler(budget, {}, nullptr, mode);
            parse(source, handler, mode, nullptr);
            names = handler.sheet_names();
        });
    } catch (Error& error) {
        error.add_context(document_place);
        throw;
    }
    return names;
}

void read_sheet(const Source& source, const SheetRequest& request, TableBuilder& table) {
    if (request.progress != nullptr) {
        request.progress->begin(source.size());
    }
    bool found = false;
    std::vector<std::string> names;
    try {
        read_document(request.path, request.paths, [&](xml::NameMode mode) {
            table.clear();
            SpreadsheetHandler handler(request.budget, request.sheet, &table, mode);
            parse(source, handler, mode, request.progress);
            found = handler.found_sheet();
            names = handler.sheet_names();
        });
    } catch (Error& error) {
        error.add_context(document_place);
        throw;
    }
    if (!found) {
        choose_sheet(names, request.sheet);  // throws, naming the worksheets there are
        throw Error(ErrorKind::no_such_sheet, "没有所选的工作表");
    }
    if (request.progress != nullptr) {
        request.progress->finish();
    }
}

}  // namespace workbook::xml2003

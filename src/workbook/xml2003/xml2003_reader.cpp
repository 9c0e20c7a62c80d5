#include "workbook/xml2003/xml2003_reader.hpp"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "workbook/error.hpp"
#include "workbook/xlsx/tokens/xml_tokenizer.hpp"
#include "workbook/xml/read_again.hpp"
#include "workbook/xml/xml_parser.hpp"
#include "workbook/xml2003/document_scanner.hpp"
#include "workbook/xml2003/spreadsheet_handler.hpp"

namespace workbook::xml2003 {

namespace {

// The document's bytes a block at a time, moving the progress on per block.
class DocumentBytes {
public:
    DocumentBytes(const Source& source, ReadProgress* progress) : source_(source), pass_(progress) {
        if (!source.in_memory()) {
            file_.open(source.path(), std::ios::binary);
            if (!file_) {
                throw Error(ErrorKind::no_permission, "文件无法打开，可能没有读取权限或正被其他程序独占");
            }
        }
    }

    std::size_t read(std::span<char> buffer) {
        std::size_t count = 0;
        if (source_.in_memory()) {
            const std::span<const std::byte> bytes = source_.bytes();
            count = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), bytes.size() - offset_));
            std::memcpy(buffer.data(), bytes.data() + offset_, count);
        } else {
            file_.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            count = static_cast<std::size_t>(file_.gcount());
            if (file_.bad()) {
                throw Error(ErrorKind::no_permission, "读取文件时出错");
            }
        }
        offset_ += count;
        pass_.add(count);
        return count;
    }

private:
    const Source& source_;
    std::ifstream file_;
    std::uint64_t offset_ = 0;
    ProgressPass pass_;
};

// The readings, fastest first: the scanner, expat with the handler resolving
// prefixes, and expat with its namespaces, the reference.
enum class Reading : std::uint8_t { scanner, prefixed, reference };

constexpr std::string_view reading_name(Reading reading) noexcept {
    switch (reading) {
    case Reading::scanner: return "scanner";
    case Reading::prefixed: return "prefixed";
    case Reading::reference: return "expat";
    }
    return "expat";
}

constexpr xml::NameMode names_of(Reading reading) noexcept {
    return reading == Reading::reference ? xml::NameMode::expanded : xml::NameMode::prefixed;
}

// Feeds the whole document to the handler, along `reading`.
void parse(const Source& source, SpreadsheetHandler& handler, Reading reading, MemoryBudget& budget,
           ReadProgress* progress) {
    DocumentBytes bytes(source, progress);
    if (reading == Reading::scanner) {
        const xlsx::ReadPart read = [&bytes](std::span<char> buffer) { return bytes.read(buffer); };
        xlsx::ScanInput input(read, budget, source.size());
        scan_document(input, handler);
        return;
    }
    xml::XmlParser parser(handler, names_of(reading));
    parser.parse([&bytes](std::span<char> buffer) { return bytes.read(buffer); }, source.size());
}

// The place that reading errors name, and the document's name among the read paths.
constexpr const char* document_place = "Excel 2003 XML 电子表格";
constexpr std::string_view document_name = "workbook";

// Reads the document along the fast readings in turn, then, for what they leave,
// with expat's namespaces (in strict mode, an error instead); `reading` makes a
// fresh handler for each and drops what an earlier one gathered. An error of the
// document goes straight to the reference, which says where it is.
void read_document(const PathChoice& choice, ReadPaths* paths, const std::function<void(Reading)>& reading) {
    xml::HandOver hand_over;
    // The reading that kept the document, and why an earlier one did not.
    const auto note = [&](Reading kept) {
        if (paths != nullptr) {
            paths->note(document_name, reading_name(kept),
                        hand_over.empty() ? "" : "fast reading left it: " + hand_over.why);
        }
    };
    if (choice.reading != PathChoice::Reading::reference) {
        for (const Reading fast : {Reading::scanner, Reading::prefixed}) {
            xml::HandOver left;
            const bool read = xml::or_read_again(
                [&] {
                    reading(fast);
                    return true;
                },
                &left);
            if (read) {
                note(fast);
                return;
            }
            hand_over = std::move(left);
            if (hand_over.error) {
                break;
            }
        }
        if (choice.strict) {
            throw with_context(Error(ErrorKind::unsupported, "快速读取放弃了这个文件（严格模式）"),
                               "left to the XML parser: " + hand_over.why);
        }
    }
    // Noted first, so that the trace of an error that the reference finds says why it read the file.
    note(Reading::reference);
    reading(Reading::reference);
}

}  // namespace

std::vector<std::string> sheet_names(const Source& source, MemoryBudget& budget) {
    return sheet_names_along(source, budget, PathChoice{});
}

std::vector<std::string> sheet_names_along(const Source& source, MemoryBudget& budget, const PathChoice& path) {
    std::vector<std::string> names;
    try {
        read_document(path, nullptr, [&](Reading reading) {
            SpreadsheetHandler handler(budget, {}, nullptr, names_of(reading));
            parse(source, handler, reading, budget, nullptr);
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
        read_document(request.path, request.paths, [&](Reading reading) {
            table.clear();
            SpreadsheetHandler handler(request.budget, request.sheet, &table, names_of(reading));
            parse(source, handler, reading, request.budget, request.progress);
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

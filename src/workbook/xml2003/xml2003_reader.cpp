#include "workbook/xml2003/xml2003_reader.hpp"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <span>

#include "workbook/error.hpp"
#include "workbook/xml/xml_parser.hpp"
#include "workbook/xml2003/spreadsheet_handler.hpp"

namespace workbook::xml2003 {

namespace {

// Feeds the whole file to the handler, a block at a time, moving the progress on per block.
void parse(const Source& source, SpreadsheetHandler& handler, ReadProgress* progress) {
    ProgressPass pass(progress);
    std::ifstream file;
    std::uint64_t offset = 0;
    if (!source.in_memory()) {
        file.open(source.path(), std::ios::binary);
        if (!file) {
            throw Error(ErrorKind::no_permission, "文件无法打开，可能没有读取权限或正被其他程序独占");
        }
    }
    xml::XmlParser parser(handler);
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

// The place that reading errors name.
constexpr const char* document_place = "Excel 2003 XML 电子表格";

}  // namespace

std::vector<std::string> sheet_names(const Source& source, MemoryBudget& budget) {
    SpreadsheetHandler handler(budget, {}, nullptr);
    try {
        parse(source, handler, nullptr);
    } catch (Error& error) {
        error.add_context(document_place);
        throw;
    }
    return handler.sheet_names();
}

void read_sheet(const Source& source, const SheetRequest& request, TableBuilder& table) {
    if (request.progress != nullptr) {
        request.progress->begin(source.size());
    }
    SpreadsheetHandler handler(request.budget, request.sheet, &table);
    try {
        parse(source, handler, request.progress);
    } catch (Error& error) {
        error.add_context(document_place);
        throw;
    }
    if (!handler.found_sheet()) {
        choose_sheet(handler.sheet_names(), request.sheet);  // throws, naming the worksheets there are
        throw Error(ErrorKind::no_such_sheet, "没有所选的工作表");
    }
    if (request.progress != nullptr) {
        request.progress->finish();
    }
}

}  // namespace workbook::xml2003

#include "workbook/read.hpp"

#include <algorithm>
#include <fstream>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/utf8_path.hpp"
#include "workbook/error.hpp"
#include "workbook/format_reader.hpp"
#include "workbook/html/html_reader.hpp"
#include "workbook/memory_budget.hpp"
#include "workbook/sniff.hpp"
#include "workbook/text/text_reader.hpp"
#include "workbook/xls/xls_reader.hpp"
#include "workbook/xlsx/xlsx_reader.hpp"
#include "workbook/xml2003/xml2003_reader.hpp"

namespace workbook {

namespace {

namespace fs = std::filesystem;

// The reader of each kind of content that is read; every other kind is refused.
const FormatReader* reader_for(ContentKind kind) {
    switch (kind) {
    case ContentKind::zip: return &xlsx::reader;
    case ContentKind::compound_file:  // an encrypted .xlsx too, which that reader says
    case ContentKind::biff_stream: return &xls::reader;
    case ContentKind::xml_spreadsheet2003: return &xml2003::reader;
    case ContentKind::html: return &html::reader;  // MHTML too
    case ContentKind::csv:
    case ContentKind::text: return &text::reader;
    default: return nullptr;
    }
}

// Enough to tell text from CSV and to find a web page's markup after a long preamble.
constexpr std::size_t sniff_size = std::size_t{8} * 1024;

// Regular files only: a directory is no workbook, and a pipe or device could be read forever.
std::uint64_t check_regular_file(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (status.type() == fs::file_type::not_found) {
        throw Error(ErrorKind::missing, "");
    }
    if (error) {
        if (error == std::errc::permission_denied) {
            throw Error(ErrorKind::no_permission, "");
        }
        throw with_context(Error(ErrorKind::missing, ""), error.message());
    }
    if (status.type() == fs::file_type::directory) {
        throw Error(ErrorKind::not_workbook, "这是一个文件夹，不是文件");
    }
    if (status.type() != fs::file_type::regular) {
        throw Error(ErrorKind::not_workbook, "这不是普通文件");
    }
    const std::uint64_t size = fs::file_size(path, error);
    if (error) {
        throw Error(ErrorKind::no_permission, "无法读取文件的大小");
    }
    return size;
}

Sniffed sniff_file(const fs::path& path, std::uint64_t size) {
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        throw Error(ErrorKind::no_permission, "文件无法打开，可能没有读取权限或正被其他程序独占");
    }
    std::vector<std::byte> head(static_cast<std::size_t>(std::min<std::uint64_t>(size, sniff_size)));
    stream.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(stream.gcount()));
    if (stream.bad()) {
        throw Error(ErrorKind::no_permission, "读取文件时出错");
    }
    return sniff_content(head, size);
}

// Checks the file, tells its format and calls `use` with the format's reader and the file.
template <typename Use>
auto dispatch(const fs::path& path, const ReadOptions& options, Use use) {
    // The machine's memory is asked for only by a read with a budget of its own, not by each file of a batch.
    std::optional<MemoryBudget> own_budget;
    if (options.shared_budget == nullptr) {
        own_budget.emplace(options.memory_budget != 0 ? options.memory_budget : default_memory_budget());
    }
    MemoryBudget& budget = options.shared_budget != nullptr ? *options.shared_budget : *own_budget;
    try {
        const std::uint64_t size = check_regular_file(path);
        const Sniffed sniffed = sniff_file(path, size);
        const FormatReader* format = reader_for(sniffed.kind);
        if (format == nullptr) {
            throw Error(ErrorKind::not_workbook, describe_content(sniffed));
        }
        return use(*format, Source::file(path, size), budget);
    } catch (Error& error) {
        error.set_path(platform::utf8_text(path));
        throw;
    } catch (const std::bad_alloc&) {
        throw std::move(memory_exhausted().set_path(platform::utf8_text(path)));
    }
}

}  // namespace

Table read_sheet(const fs::path& path, const ReadOptions& options) {
    if (options.progress != nullptr) {
        options.progress->begin(0);  // the worksheet is not found yet
    }
    return dispatch(path, options, [&](const FormatReader& format, const Source& source, MemoryBudget& budget) {
        SheetRequest request{budget, options.sheet, options.progress};
        request.found = options.found;
        request.path = options.path;
        request.paths = options.paths;
        request.stream = options.stream;
        return read_with(format, source, request);
    });
}

std::vector<std::string> sheet_names(const fs::path& path, const ReadOptions& options) {
    return dispatch(path, options, [](const FormatReader& format, const Source& source, MemoryBudget& budget) {
        return format.sheet_names(source, budget);
    });
}

}  // namespace workbook

#include "workbook/read.hpp"

#include <algorithm>
#include <fstream>
#include <limits>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "workbook/error.hpp"
#include "workbook/memory_budget.hpp"
#include "workbook/sniff.hpp"
#include "workbook/xls/xls_reader.hpp"
#include "workbook/xlsx/xlsx_reader.hpp"

namespace workbook {

namespace {

namespace fs = std::filesystem;

// Enough to tell text from CSV and to find a web page's markup after a long preamble.
constexpr std::size_t sniff_size = std::size_t{8} * 1024;

std::string path_text(const fs::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

Error with_path(Error error, const fs::path& path) {
    error.set_path(path_text(path));
    return error;
}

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

std::ifstream open_for_reading(const fs::path& path) {
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        throw Error(ErrorKind::no_permission, "文件无法打开，可能没有读取权限或正被其他程序独占");
    }
    return stream;
}

// The .xls reader walks the compound file's sectors in memory; an encrypted .xlsx is
// such a compound file as well, and that reader says so.
Table read_compound_file(std::ifstream& stream, std::uint64_t size, MemoryBudget& budget, const ReadOptions& options,
                         std::vector<std::string>* names) {
    if (size > std::numeric_limits<std::size_t>::max()) {
        throw Error(ErrorKind::too_large, "文件太大");
    }
    const BudgetCharge charge(budget, static_cast<std::size_t>(size));
    std::vector<std::byte> bytes(static_cast<std::size_t>(size));
    stream.seekg(0);
    stream.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(stream.gcount()));
    stream.close();
    return xls::read_first_sheet(bytes, budget, options.sheet, names, options.progress);
}

// With `names`, the worksheets' names go there and the table is empty.
Table read_checked(const fs::path& path, MemoryBudget& budget, const ReadOptions& options,
                   std::vector<std::string>* names) {
    const std::uint64_t size = check_regular_file(path);
    std::ifstream stream = open_for_reading(path);

    std::vector<std::byte> head(static_cast<std::size_t>(std::min<std::uint64_t>(size, sniff_size)));
    stream.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(stream.gcount()));
    if (stream.bad()) {
        throw Error(ErrorKind::no_permission, "读取文件时出错");
    }

    const Sniffed sniffed = sniff_content(head, size);
    switch (sniffed.kind) {
    case ContentKind::zip:
        stream.close();
        if (names != nullptr) {
            *names = xlsx::worksheet_names(path, budget);
            return {};
        }
        return xlsx::read_first_sheet(path, budget, options.sheet, options.progress);
    case ContentKind::compound_file: return read_compound_file(stream, size, budget, options, names);
    case ContentKind::biff_stream:
    case ContentKind::xml_spreadsheet2003: throw Error(ErrorKind::unsupported, describe_content(sniffed));
    default: throw Error(ErrorKind::not_workbook, describe_content(sniffed));
    }
}

Table read_guarded(const fs::path& path, const ReadOptions& options, std::vector<std::string>* names) {
    MemoryBudget own_budget(options.memory_budget != 0 ? options.memory_budget : default_memory_budget());
    MemoryBudget& budget = options.shared_budget != nullptr ? *options.shared_budget : own_budget;
    if (options.progress != nullptr) {
        options.progress->begin(0);  // the worksheet is not found yet
    }
    try {
        return read_checked(path, budget, options, names);
    } catch (Error& error) {
        error.set_path(path_text(path));
        throw;
    } catch (const std::bad_alloc&) {
        throw with_path(Error(ErrorKind::too_large, "内存不足"), path);
    }
}

}  // namespace

Table read_first_sheet(const fs::path& path, const ReadOptions& options) {
    ReadOptions first = options;
    first.sheet = {};
    return read_guarded(path, first, nullptr);
}

Table read_sheet(const fs::path& path, const ReadOptions& options) {
    return read_guarded(path, options, nullptr);
}

std::vector<std::string> sheet_names(const fs::path& path, const ReadOptions& options) {
    std::vector<std::string> names;
    read_guarded(path, options, &names);
    return names;
}

}  // namespace workbook

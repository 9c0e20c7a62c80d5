#include "workbook/xls/xls_reader.hpp"

#include <optional>
#include <string>
#include <vector>

#include "workbook/xls/byte_cursor.hpp"
#include "workbook/xls/compound_file.hpp"
#include "workbook/xls/globals.hpp"
#include "workbook/xls/old_stream.hpp"
#include "workbook/xls/record_reader.hpp"
#include "workbook/xls/workbook_stream.hpp"

namespace workbook::xls {

namespace {

struct WorkbookStream {
    std::vector<std::byte> bytes;
    int biff_hint = 8;
    std::string name;
};

WorkbookStream extract_workbook_stream(std::span<const std::byte> file) {
    const CompoundFile compound(file);
    if (compound.find_stream(u"EncryptedPackage")) {
        throw Error(ErrorKind::encrypted, "这是设有打开密码的 .xlsx 工作簿");
    }
    if (const std::optional<std::size_t> entry = compound.find_stream(u"Workbook")) {
        return {compound.read_stream(*entry), 8, "Workbook"};
    }
    if (const std::optional<std::size_t> entry = compound.find_stream(u"Book")) {
        return {compound.read_stream(*entry), 5, "Book"};
    }
    throw Error(ErrorKind::not_workbook, "复合文档中没有工作簿流（Workbook 或 Book）");
}

// The workbook stream, copied out of a compound file and charged for as long as
// it is read, or the file itself when it is a bare record stream.
struct OpenedWorkbook {
    WorkbookStream stream;
    BudgetCharge charge;
};

OpenedWorkbook open_workbook(std::span<const std::byte> file, MemoryBudget& budget) {
    OpenedWorkbook opened;
    if (!has_compound_signature(file)) {
        // A bare record stream of any version; copied, as a BIFF5/8 stream is decrypted in place.
        if (file.size() < 4 || !is_bof(load_u16(file.data()))) {
            throw Error(ErrorKind::not_workbook, "不是复合文档，也不是 BIFF 数据流");
        }
        opened.stream = {std::vector<std::byte>(file.begin(), file.end()), 8, "BIFF records"};
    } else {
        try {
            opened.stream = extract_workbook_stream(file);
        } catch (Error& error) {
            error.add_context("compound file structure");
            throw;
        }
    }
    opened.charge = BudgetCharge(budget, opened.stream.bytes.size());
    return opened;
}

// The name of a worksheet file's one sheet: Excel shows the file's name.
std::string file_sheet_name(const Source& source) {
    if (source.in_memory() || source.path().empty()) {
        return "Sheet1";
    }
    const std::u8string stem = source.path().stem().u8string();
    return {stem.begin(), stem.end()};
}

bool is_old_stream(std::span<const std::byte> stream) {
    return stream.size() >= 4 && old_biff_version(load_u16(stream.data())) != 0;
}

// Runs `read` on the workbook stream, naming the stream on the trace of its errors.
template <typename Read>
auto with_stream(const Source& source, MemoryBudget& budget, Read read) {
    const LoadedFile file(source, budget);
    OpenedWorkbook opened = open_workbook(file.bytes(), budget);
    try {
        return read(opened.stream);
    } catch (Error& error) {
        error.add_context("stream " + opened.stream.name);
        throw;
    }
}

}  // namespace

std::vector<std::string> sheet_names(const Source& source, MemoryBudget& budget) {
    return with_stream(source, budget, [&](WorkbookStream& stream) {
        if (is_old_stream(stream.bytes)) {
            return old_sheet_names(stream.bytes, file_sheet_name(source));
        }
        return worksheet_names(stream.bytes, stream.biff_hint, budget);
    });
}

void read_sheet(const Source& source, const SheetRequest& request, TableBuilder& table) {
    with_stream(source, request.budget, [&](WorkbookStream& stream) {
        if (is_old_stream(stream.bytes)) {
            read_old_sheet(stream.bytes, file_sheet_name(source), request, table);
            return;
        }
        read_worksheet(stream.bytes, stream.biff_hint, request, table);
    });
}

}  // namespace workbook::xls

#include "workbook/xls/xls_reader.hpp"

#include <optional>
#include <string>
#include <vector>

#include "workbook/xls/byte_cursor.hpp"
#include "workbook/xls/compound_file.hpp"
#include "workbook/xls/globals.hpp"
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

// A bare BIFF2-4 file, as Excel 2.x to 4.0 wrote it without a compound file.
bool looks_like_bare_biff(std::span<const std::byte> file) {
    if (file.size() < 8) {
        return false;
    }
    const std::uint16_t type = load_u16(file.data());
    const std::uint16_t length = load_u16(file.data() + 2);
    const std::uint16_t substream = load_u16(file.data() + 6);
    const bool old_bof =
        type == record_type::bof_biff2 || type == record_type::bof_biff3 || type == record_type::bof_biff4;
    const bool known_substream =
        substream == 0x0005 || substream == 0x0010 || substream == 0x0020 || substream == 0x0040 || substream == 0x0100;
    return old_bof && length >= 4 && length <= 16 && known_substream;
}

// The workbook stream of a compound file, copied out and charged for as long as it is read.
struct OpenedWorkbook {
    WorkbookStream stream;
    BudgetCharge charge;
};

OpenedWorkbook open_workbook(std::span<const std::byte> file, MemoryBudget& budget) {
    if (!has_compound_signature(file)) {
        if (looks_like_bare_biff(file)) {
            throw old_biff_error();
        }
        throw Error(ErrorKind::not_workbook, "不是复合文档");
    }
    OpenedWorkbook opened;
    try {
        opened.stream = extract_workbook_stream(file);
    } catch (Error& error) {
        error.add_context("compound file structure");
        throw;
    }
    opened.charge = BudgetCharge(budget, opened.stream.bytes.size());
    return opened;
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
    return with_stream(source, budget,
                       [&](WorkbookStream& stream) { return worksheet_names(stream.bytes, stream.biff_hint, budget); });
}

void read_sheet(const Source& source, const SheetRequest& request, TableBuilder& table) {
    with_stream(source, request.budget,
                [&](WorkbookStream& stream) { read_worksheet(stream.bytes, stream.biff_hint, request, table); });
}

}  // namespace workbook::xls

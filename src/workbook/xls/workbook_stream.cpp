#include "workbook/xls/workbook_stream.hpp"

#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "workbook/xls/decryption.hpp"
#include "workbook/xls/globals.hpp"
#include "workbook/xls/sheet_cells.hpp"

namespace workbook::xls {

namespace {

constexpr std::uint16_t version_biff5 = 0x0500;
constexpr std::uint16_t version_biff8 = 0x0600;
constexpr std::uint16_t substream_globals = 0x0005;

struct Worksheets {
    std::vector<std::size_t> positions;
    std::vector<std::string> names;
};

Worksheets find_worksheets(std::span<const std::byte> stream, const Globals& globals) {
    Worksheets worksheets;
    // Entries may repeat a position: each sheet is looked at once, or a file could
    // have the same long sheet gone over for every entry.
    std::unordered_set<std::uint32_t> passed_over;
    for (const SheetEntry& sheet : globals.sheets) {
        if (sheet.type != 0 || !passed_over.insert(sheet.position).second) {
            continue;
        }
        if (sheet_kind(stream, sheet.position) == SheetKind::worksheet) {
            worksheets.positions.push_back(sheet.position);
            worksheets.names.push_back(sheet.name);
        }
    }
    // Without any BOUNDSHEET record, the sheet that follows the globals.
    if (globals.sheets.empty() && globals.end < stream.size() &&
        sheet_kind(stream, globals.end) == SheetKind::worksheet) {
        worksheets.positions.push_back(globals.end);
        worksheets.names.emplace_back();
    }
    if (worksheets.positions.empty()) {
        // As for .xlsx: a workbook of chart, dialog and macro sheets has nothing to convert.
        throw with_context(Error(ErrorKind::damaged, "工作簿中没有普通工作表，只有图表等其他类型的表"), "no worksheet");
    }
    return worksheets;
}

// The globals, decrypted where the default password opens them, and the worksheets they list.
struct OpenedStream {
    TextDecoder decoder;
    Globals globals;
    Worksheets worksheets;
};

OpenedStream open_stream(std::span<std::byte> stream, int biff_hint, MemoryBudget& budget) {
    RecordReader records(stream);
    Record bof;
    if (!records.next(bof) || !is_bof(bof.type)) {
        throw_damaged("工作簿流不以 BOF 记录开头");
    }
    if (bof.type != record_type::bof) {
        throw old_biff_error();
    }
    if (bof.data.size() < 4 || load_u16(bof.data.data() + 2) != substream_globals) {
        throw_damaged("工作簿流不以工作簿全局记录开头");
    }
    const std::uint16_t version = load_u16(bof.data.data());
    const int biff = version == version_biff8 ? 8 : version == version_biff5 ? 5 : biff_hint;

    decrypt_if_encrypted(stream, records.position(), biff);
    OpenedStream opened{TextDecoder(biff), Globals(budget), {}};
    read_globals(records, opened.decoder, opened.globals);
    opened.worksheets = find_worksheets(stream, opened.globals);
    return opened;
}

}  // namespace

std::vector<std::string> worksheet_names(std::span<std::byte> stream, int biff_hint, MemoryBudget& budget) {
    return open_stream(stream, biff_hint, budget).worksheets.names;
}

void read_worksheet(std::span<std::byte> stream, int biff_hint, const SheetRequest& request, TableBuilder& table) {
    OpenedStream opened = open_stream(stream, biff_hint, request.budget);
    const std::size_t chosen = choose_sheet(opened.worksheets.names, request.sheet);
    read_sheet_cells(stream, opened.worksheets.positions[chosen], opened.globals, opened.decoder, table,
                     request.progress);
}

}  // namespace workbook::xls

// Single package parts, each fed to its own parser: the first byte picks the
// parser, the rest is the part's XML. The worksheet is read against a small
// fixed shared string table and styles with date and time formats, so that
// every kind of cell can be reached; it is read in one piece and again cut into
// slices of a few rows on several threads, and the two readings must agree (so
// must those of a shared string table). Both are read again with the scanner's
// byte searches at every level the processor runs (scalar, SSE2, AVX2), which
// must give the same. The slices are read a third time with their rows handed on
// as they are read (a stream), which must hand on the same cells.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "fuzz_support.hpp"
#include "stored_zip.hpp"
#include "workbook/error.hpp"
#include "workbook/sheet_stream.hpp"
#include "workbook/xlsx/package/content_types.hpp"
#include "workbook/xlsx/package/relationships.hpp"
#include "workbook/xlsx/package/workbook_part.hpp"
#include "workbook/xlsx/package/zip_archive.hpp"
#include "workbook/xlsx/sheet/shared_strings.hpp"
#include "workbook/xlsx/sheet/styles.hpp"
#include "workbook/xlsx/sheet/worksheet_reader.hpp"
#include "workbook/xlsx/tokens/byte_search.hpp"

namespace {

using namespace workbook;
using namespace workbook::xlsx;

constexpr std::string_view strings_part =
    R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<si><t>text</t></si><si><r><t>rich </t></r><r><t>run</t></r></si><si><t>x,"y"</t></si></sst>)";

constexpr std::string_view styles_part =
    R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<numFmts count="2"><numFmt numFmtId="164" formatCode="yyyy\-mm\-dd hh:mm"/>)"
    R"(<numFmt numFmtId="165" formatCode="[h]:mm:ss"/></numFmts>)"
    R"(<cellXfs count="6"><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="20"/><xf numFmtId="164"/>)"
    R"(<xf numFmtId="165"/><xf numFmtId="10"/></cellXfs></styleSheet>)";

// Runs `read` with the byte searches at every level below the best, each result to equal `best`.
template <typename Read>
void at_every_level(const std::string& best, const Read& read) {
    for (const lexer::Simd level : {lexer::Simd::scalar, lexer::Simd::sse2}) {
        if (level >= lexer::best_simd()) {
            break;
        }
        const lexer::Simd before = lexer::use_simd(level);
        const std::string other = read();
        lexer::use_simd(before);
        if (other != best) {
            __builtin_trap();
        }
    }
}

enum class Part : std::uint8_t { worksheet, shared_strings, styles, workbook, relationships, content_types, count };

void append_cells(std::string& text, std::uint32_t row, std::span<const CellRef> cells) {
    for (const CellRef& cell : cells) {
        text += std::to_string(row) + "," + std::to_string(cell.column) + (cell.plain ? "p" : "q") + "=";
        text += cell.text;
        text += "\n";
    }
}

// Collects what a streamed reading hands on, as read_sheet writes the cells.
class TextStream final : public SheetStream {
public:
    void begin(std::uint32_t width) override { width_ = width; }
    std::optional<std::string> records(const TableBuilder& rows, std::uint32_t width) const override {
        std::string text;
        rows.for_each_stored_row([&](std::uint32_t row, std::span<const CellRef> cells) {
            if (cells.empty() || cells.back().column >= width) {
                __builtin_trap();
            }
            append_cells(text, row, cells);
        });
        return text;
    }
    bool write(std::uint32_t, std::string records) override {
        if (width_ == 0) {
            __builtin_trap();
        }
        text_ += records;
        return true;
    }
    void close() override { closed_ = true; }
    void reset() noexcept override {
        text_.clear();
        width_ = 0;
        closed_ = false;
    }
    bool closed() const { return closed_; }
    const std::string& text() const { return text_; }

private:
    std::string text_;
    std::uint32_t width_ = 0;
    bool closed_ = false;
};

// What reading a worksheet gave, as text: every cell with its place, or the kind
// of failure. With `stream`, the rows it was handed stand for the table's.
std::string read_sheet(const ZipArchive& archive, std::uint64_t entry, const WorksheetContext& context,
                       const SliceOptions& slicing, TextStream* stream = nullptr) {
    MemoryBudget budget(fuzz::budget_bytes);
    TableBuilder builder(budget);
    try {
        read_worksheet(archive, entry, "part.xml", context, builder, budget, {true, slicing}, stream);
    } catch (const Error& error) {
        return "failed: " + std::string(kind_name(error.kind()));
    }
    const Table table = std::move(builder).finish();
    fuzz::exercise(table);
    std::string text = std::to_string(table.row_count()) + "x" + std::to_string(table.column_count()) + "\n";
    if (stream != nullptr && stream->closed()) {
        return text + stream->text();
    }
    table.for_each_row([&text](std::uint32_t row, std::span<const CellRef> cells) { append_cells(text, row, cells); });
    return text;
}

// The same for a shared string table: every string, or the kind of failure.
std::string read_strings(const ZipArchive& archive, std::uint64_t entry, const SliceOptions& slicing) {
    MemoryBudget budget(fuzz::budget_bytes);
    std::string text;
    try {
        const SharedStrings strings = SharedStrings::read(archive, entry, "part.xml", budget, {true, slicing});
        for (std::size_t i = 0; i <= strings.size(); ++i) {
            const auto string = strings.at(i);
            text += string ? std::string(*string) + (strings.plain(i) ? "|p\n" : "|q\n") : "none\n";
        }
    } catch (const Error& error) {
        return "failed: " + std::string(kind_name(error.kind()));
    }
    return text;
}

void parse(Part part, const ZipArchive& archive, MemoryBudget& budget, std::size_t slice_size) {
    const std::uint64_t entry = *archive.find("part.xml");
    switch (part) {
    case Part::worksheet: {
        const SharedStrings strings = SharedStrings::read(archive, *archive.find("strings.xml"), "strings", budget);
        const CellStyles styles = CellStyles::read(archive, *archive.find("styles.xml"), "styles", budget);
        for (const bool date1904 : {false, true}) {
            const WorksheetContext context{strings, styles, date1904};
            const std::string whole = read_sheet(archive, entry, context, SliceOptions{.threads = 1});
            at_every_level(whole, [&] { return read_sheet(archive, entry, context, SliceOptions{.threads = 1}); });
            // Cut into slices of a few rows each and read on threads, the part must give the same.
            const SliceOptions slices{
                .threads = 3, .slice_size = slice_size, .max_slice = 1U << 16U, .min_part_size = 0};
            if (read_sheet(archive, entry, context, slices) != whole) {
                __builtin_trap();
            }
            // And so must the rows handed on while the slices are read.
            TextStream stream;
            if (read_sheet(archive, entry, context, slices, &stream) != whole) {
                __builtin_trap();
            }
        }
        break;
    }
    case Part::shared_strings: {
        const std::string whole = read_strings(archive, entry, SliceOptions{.threads = 1});
        at_every_level(whole, [&] { return read_strings(archive, entry, SliceOptions{.threads = 1}); });
        const SliceOptions slices{.threads = 3, .slice_size = slice_size, .max_slice = 1U << 16U, .min_part_size = 0};
        if (read_strings(archive, entry, slices) != whole) {
            __builtin_trap();
        }
        break;
    }
    case Part::styles: {
        const CellStyles styles = CellStyles::read(archive, entry, "part.xml", budget);
        static_cast<void>(styles.format_of(0));
        break;
    }
    case Part::workbook: static_cast<void>(read_workbook_part(archive, entry, "xl/workbook.xml", budget)); break;
    case Part::relationships: {
        const Relationships relationships =
            Relationships::read(archive, entry, "xl/_rels/workbook.xml.rels", "xl/workbook.xml", budget);
        static_cast<void>(relationships.find_id("rId1"));
        static_cast<void>(relationships.find_type("worksheet"));
        break;
    }
    case Part::content_types: {
        const ContentTypes types = ContentTypes::read(archive, entry, budget);
        static_cast<void>(types.of("xl/workbook.xml"));
        break;
    }
    case Part::count: break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const auto part = static_cast<Part>(data[0] % static_cast<unsigned>(Part::count));
    const std::string_view xml(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string package =
        fuzz::stored_zip({{"part.xml", xml}, {"strings.xml", strings_part}, {"styles.xml", styles_part}});
    MemoryBudget budget(fuzz::budget_bytes);
    try {
        const ZipArchive archive = ZipArchive::open_memory(
            fuzz::as_bytes(reinterpret_cast<const std::uint8_t*>(package.data()), package.size()));
        parse(part, archive, budget, 1 + xml.size() % 97);
    } catch (const Error&) {
    }
    return 0;
}

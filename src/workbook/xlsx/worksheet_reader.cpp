/*
 * Reads one worksheet part into a TableBuilder by one of three routes: the scanner over slices of
 * the part, the scanner over the whole part inflated on a second thread, or the XML parser with a
 * handler. read_worksheet tries them in that order when asked for scanner_first. Every route feeds
 * cells through a SheetCells built on the same context, table and budget. The handler keeps a
 * stack of classified tags, so only worksheet, sheetData, row, c, v, is, r and t in their proper
 * places reach SheetCells. Text goes to the value or the inline string according to the collect_
 * state, which is set when a v or t starts and cleared when it ends.
 */
#include "workbook/xlsx/worksheet_reader.hpp"

#include <string>
#include <vector>

#include "workbook/error.hpp"
#include "workbook/xlsx/ooxml_names.hpp"
#include "workbook/xlsx/part_reader.hpp"
#include "workbook/xlsx/read_ahead.hpp"
#include "workbook/xlsx/sheet_scanner.hpp"

namespace workbook::xlsx {

namespace {

// Fixed working memory, like the parsers' own buffers, so it is not charged to the budget.
constexpr std::size_t read_ahead_buffer = std::size_t{256} << 10U;
// Each buffer is 256 << 10 = 262144 bytes, so four of them keep up to 1 MiB of inflated bytes
// ahead of the scanner.
constexpr std::size_t read_ahead_buffers = 4;

// The elements that matter, each only in its proper place; all others are `other`.
enum class Tag : std::uint8_t { document, other, worksheet, sheet_data, row, cell, value, inline_string, run, text };

// The result depends only on the parent's tag, so a name counts only in its place: a "c" directly
// under sheetData is other. Once a parent is other, the default branch makes every descendant
// other too, so a whole unknown subtree is passed over.
Tag classify(Tag parent, std::string_view local) noexcept {
    switch (parent) {
    case Tag::document: return local == "worksheet" ? Tag::worksheet : Tag::other;
    case Tag::worksheet: return local == "sheetData" ? Tag::sheet_data : Tag::other;
    case Tag::sheet_data: return local == "row" ? Tag::row : Tag::other;
    case Tag::row: return local == "c" ? Tag::cell : Tag::other;
    case Tag::cell:
        if (local == "v") {
            return Tag::value;
        }
        return local == "is" ? Tag::inline_string : Tag::other;
    case Tag::inline_string:
        if (local == "t") {
            return Tag::text;
        }
        return local == "r" ? Tag::run : Tag::other;  // rPh and phoneticPr stay out of the text
    case Tag::run: return local == "t" ? Tag::text : Tag::other;
    default: return Tag::other;
    }
}

class WorksheetHandler final : public XmlHandler {
public:
    explicit WorksheetHandler(SheetCells& cells) : cells_(cells) { stack_.reserve(32); }

    void start_element(const XmlName& name, const XmlAttributes& attributes) override {
        // Every element is pushed, including those outside the spreadsheet namespace, which are
        // classified other. This keeps each end_element popping the tag that its own start pushed.
        const Tag parent = stack_.empty() ? Tag::document : stack_.back();
        const Tag tag = is_spreadsheet_ns(name.ns) ? classify(parent, name.local) : Tag::other;
        stack_.push_back(tag);
        switch (tag) {
        case Tag::row: {
            const auto number = attributes.find("r");
            // A row without an r attribute passes null rather than an empty view, so a missing
            // number can be told apart from an empty one.
            cells_.begin_row(number ? &*number : nullptr);
            break;
        }
        case Tag::cell: begin_cell(attributes); break;
        case Tag::value: collect_ = Collect::value; break;
        case Tag::inline_string: cells_.mark_inline(); break;
        case Tag::text: collect_ = Collect::inline_text; break;
        default: break;
        }
    }

    void end_element() override {
        const Tag tag = stack_.back();
        stack_.pop_back();
        switch (tag) {
        case Tag::value:
        // Ending v or t stops collection, so whitespace between the elements of a cell is never
        // appended.
        case Tag::text: collect_ = Collect::none; break;
        case Tag::cell: cells_.end_cell(); break;
        case Tag::sheet_data: finish(); break;  // what follows the cells holds no values
        default: break;
        }
    }

    void characters(std::string_view text) override {
        if (collect_ == Collect::value) {
            cells_.append_value(text);
        } else if (collect_ == Collect::inline_text) {
            cells_.append_inline(text);
        }
    }

private:
    enum class Collect : std::uint8_t { none, value, inline_text };

    // Only unprefixed attributes count, and a prefixed r, t or s is ignored. A missing attribute
    // stays an empty view, so begin_cell receives the same value for absent and empty.
    void begin_cell(const XmlAttributes& attributes) {
        std::string_view reference;
        std::string_view type;
        std::string_view style;
        attributes.for_each([&](const XmlName& name, std::string_view value) {
            if (!name.ns.empty()) {
                return;
            }
            if (name.local == "r") {
                reference = value;
            } else if (name.local == "t") {
                type = value;
            } else if (name.local == "s") {
                style = value;
            }
        });
        cells_.begin_cell(reference, type, style);
    }

    SheetCells& cells_;
    std::vector<Tag> stack_;
    Collect collect_ = Collect::none;
};

void parse_with_expat(const ZipArchive& archive, std::uint64_t entry, std::string_view part_name,
                      const WorksheetContext& context, TableBuilder& table, MemoryBudget& budget) {
    SheetCells cells(context, table, budget);
    WorksheetHandler handler(cells);
    parse_part(archive, entry, part_name, handler);
}

// Returns the scanner's verdict, where false means the scanner left the part to the caller. The
// reader is declared before the ReadAhead whose lambda captures it by reference, so it is
// destroyed after it.
bool scan(const ZipArchive& archive, std::uint64_t entry, const WorksheetContext& context, TableBuilder& table,
          MemoryBudget& budget) {
    ZipEntryReader reader = archive.open_entry(entry);
    SheetCells cells(context, table, budget);
    // The part inflates on a second thread while the cells are scanned on this one.
    ReadAhead ahead([&reader](std::span<char> buffer) { return reader.read(buffer); }, read_ahead_buffer,
                    read_ahead_buffers);
    return scan_worksheet(ahead, cells, budget);
}

}  // namespace

SheetParser read_worksheet(const ZipArchive& archive, std::uint64_t entry, std::string_view part_name,
                           const WorksheetContext& context, TableBuilder& table, MemoryBudget& budget,
                           SheetParser parser, const SliceOptions& slicing) {
    // The slice reading is tried first. If it declines, the whole part is scanned. If that scan
    // declines, or throws anything but too_large, the table is cleared and the XML parser reads
    // the part from the start.
    if (parser == SheetParser::scanner_first) {
        if (scan_worksheet_in_slices(archive, entry, context, table, budget, slicing)) {
            return SheetParser::scanner_slices;
        }
        try {
            if (scan(archive, entry, context, table, budget)) {
                return SheetParser::scanner_first;
            }
        } catch (const Error& error) {
            if (error.kind() == ErrorKind::too_large) {
                throw;
            }
            // A broken entry: the XML parser's reading says so, with the part's name.
        }
        // A scan that gave up may already have added rows, and without this the XML parser's rows
        // would follow them.
        table.clear();
    }
    parse_with_expat(archive, entry, part_name, context, table, budget);
    return SheetParser::xml_parser;
}

}  // namespace workbook::xlsx

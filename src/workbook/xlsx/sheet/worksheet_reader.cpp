/*
 * Reads a worksheet part into the table by one of several routes: streaming in slices while the
 * entry inflates, scanning in slices, scanning the whole part through a read-ahead, and last the
 * XML parser. Every route feeds rows and cells into a SheetCells over the same table. For the XML
 * parser, WorksheetHandler keeps a stack of classified elements that mirrors the open tags. An
 * element therefore counts only under its proper parent and in the spreadsheet namespace, and
 * collect_ steers character data to the current cell's value or inline text. read_worksheet
 * reports which route filled the table.
 */
#include "workbook/xlsx/sheet/worksheet_reader.hpp"

#include <string>
#include <vector>

#include "workbook/error.hpp"
#include "workbook/xlsx/bytes/read_ahead.hpp"
#include "workbook/xlsx/package/ooxml_names.hpp"
#include "workbook/xlsx/package/part_reader.hpp"
#include "workbook/xlsx/sheet/sheet_elements.hpp"
#include "workbook/xlsx/sheet/sheet_scanner.hpp"
#include "workbook/xlsx/slices/sheet_slices.hpp"
#include "workbook/xlsx/slices/streamed_slices.hpp"
#include "workbook/xml/read_again.hpp"

namespace workbook::xlsx {

namespace {

class WorksheetHandler final : public xml::XmlHandler {
    using Tag = SheetElement;

public:
    explicit WorksheetHandler(SheetCells& cells) : cells_(cells) { stack_.reserve(32); }

    void start_element(const xml::XmlName& name, const xml::XmlAttributes& attributes) override {
        // An empty stack means this is the root, whose parent is the document.
        const Tag parent = stack_.empty() ? Tag::document : stack_.back();
        // A foreign element is pushed as other. No rule has other as its parent, so everything
        // inside it is other too.
        const Tag tag = is_spreadsheet_ns(name.ns) ? classify_sheet_element(parent, name.local) : Tag::other;
        // One entry is pushed for every start tag, so end_element pops exactly once per element.
        stack_.push_back(tag);
        switch (tag) {
        case Tag::row: {
            const auto number = attributes.find(row_number_attribute);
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
        // Collection stops at the element's end, so text after </v> or </t> inside the cell is not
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

    void begin_cell(const xml::XmlAttributes& attributes) {
        CellAttributes cell;
        attributes.for_each([&cell](const xml::XmlName& name, std::string_view value) {
            // Only unprefixed attributes are offered, so a namespaced r, t or s is ignored.
            if (name.ns.empty()) {
                cell.take(name.local, value);
            }
        });
        cells_.begin_cell(cell);
    }

    SheetCells& cells_;
    std::vector<Tag> stack_;
    Collect collect_ = Collect::none;
};

void parse_with_expat(const ZipArchive& archive, std::uint64_t entry, std::string_view part_name,
                      const WorksheetContext& context, TableBuilder& table, MemoryBudget& budget) {
    // Each parse gets fresh SheetCells, so row and column positions start over.
    SheetCells cells(context, table, budget);
    WorksheetHandler handler(cells);
    parse_part(archive, entry, part_name, handler, context.progress);
}

bool scan(const ZipArchive& archive, std::uint64_t entry, const WorksheetContext& context, TableBuilder& table,
          MemoryBudget& budget, xml::HandOver& hand_over) {
    return xml::or_read_again(
        [&] {
            // Each scan attempt opens the entry afresh and builds its own SheetCells.
            ZipEntryReader reader = archive.open_entry(entry);
            SheetCells cells(context, table, budget);
            ProgressPass pass(context.progress);
            // A large part inflates on a second thread while the cells are scanned on this one.
            ReadAhead ahead(counted_reads(reader, pass), read_ahead_shape(reader.declared_size()));
            return scan_worksheet(ahead, cells, budget, &hand_over);
        },
        &hand_over);
}

}  // namespace

SheetParser read_worksheet(const ZipArchive& archive, std::uint64_t entry, std::string_view part_name,
                           const WorksheetContext& context, TableBuilder& table, MemoryBudget& budget,
                           const PartRoute& route, SheetStream* stream) {
    // refused_by_stream also stands for "streaming not tried". Only then does the slice route
    // below run. If streaming was tried and did not stream, slicing is skipped, since it would
    // stop at the same place.
    StreamedSlices streamed = StreamedSlices::refused_by_stream;
    if (stream != nullptr && route.scanner_first) {
        streamed = stream_worksheet_in_slices(archive, entry, context, table, budget, route.slicing, *stream);
        if (streamed == StreamedSlices::streamed) {
            if (route.paths != nullptr) {
                route.paths->note(part_name, "streamed", "");
            }
            return SheetParser::streamed;
        }
    }
    // The slice route, the whole-part scan and the XML parser are passed to read_part as
    // callbacks. Its result names the one that filled the table.
    const PartReading reading = read_part(
        part_name, route,
        [&] {
            // What the streamed slices left, the same slices into the table would leave too.
            return streamed == StreamedSlices::refused_by_stream &&
                   scan_worksheet_in_slices(archive, entry, context, table, budget, route.slicing);
        },
        [&](xml::HandOver& hand_over) { return scan(archive, entry, context, table, budget, hand_over); },
        [&] {
            // The table is emptied first, so cells added by an abandoned scan do not remain beside
            // the parser's.
            table.clear();
            parse_with_expat(archive, entry, part_name, context, table, budget);
        });
    // The route read_part reports is translated into the SheetParser value returned to the caller.
    switch (reading) {
    case PartReading::slices: return SheetParser::scanner_slices;
    case PartReading::scanner: return SheetParser::scanner_first;
    case PartReading::xml_parser: break;
    }
    return SheetParser::xml_parser;
}

}  // namespace workbook::xlsx

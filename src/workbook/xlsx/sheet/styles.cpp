/*
 * Reads a styles part with the XML parser and turns its cellXfs list into one format class per
 * cell style index. StylesHandler counts element depth and tracks which top-level list it is
 * inside. It hands each numFmt under numFmts to NumberFormats and appends the numFmtId of each xf
 * under cellXfs to a list, in document order, so a list position is a style index.
 * CellStyles::read runs the whole parse before mapping every collected id through
 * NumberFormats::class_of, so a numFmt that comes after cellXfs still applies. The returned styles
 * take over the budget charge, which also covers the formats read.
 */
#include "workbook/xlsx/sheet/styles.hpp"

#include "workbook/unsigned_text.hpp"
#include "workbook/xlsx/package/ooxml_names.hpp"
#include "workbook/xlsx/package/part_reader.hpp"

namespace workbook::xlsx {

namespace {

// A numFmtId; a value that is no small number refers to no format, which is general.
int parse_format_id(std::string_view text) noexcept {
    // Text that parse_unsigned rejects gives id 0, the general format. For example "14" gives 14,
    // and "abc" gives 0.
    return parse_unsigned<int>(text).value_or(0);
}

class StylesHandler final : public xml::XmlHandler {
public:
    StylesHandler(NumberFormats& formats, std::vector<int>& xf_format_ids, BudgetCharge& charge)
        : formats_(formats), xf_format_ids_(xf_format_ids), charge_(charge) {}

    void start_element(const xml::XmlName& name, const xml::XmlAttributes& attributes) override {
        // Depth counts every element, whatever its namespace, so that end_element's decrement
        // stays balanced. The root is depth 1 and its children are depth 2.
        ++depth_;
        if (!is_spreadsheet_ns(name.ns)) {
            return;
        }
        // numFmt and xf elements also occur below dxfs and cellStyleXfs; only these two lists count.
        if (depth_ == 2) {
            section_ = name.local == "numFmts"   ? Section::number_formats
                       : name.local == "cellXfs" ? Section::cell_xfs
                                                 : Section::other;
        } else if (depth_ == 3 && section_ == Section::number_formats && name.local == "numFmt") {
            const int id = parse_format_id(attributes.find("numFmtId").value_or(""));
            const std::string_view code = attributes.find("formatCode").value_or("");
            // A fixed 64 bytes is charged per defined format, whatever the length of its code.
            charge_.add(64);
            formats_.define(id, code);
        } else if (depth_ == 3 && section_ == Section::cell_xfs && name.local == "xf") {
            // This covers the id pushed here and the FormatClass that read later stores for it in
            // classes_.
            charge_.add(sizeof(int) + sizeof(FormatClass));
            // Push order is the style index: the third xf becomes style 2. A missing numFmtId
            // gives 0.
            xf_format_ids_.push_back(parse_format_id(attributes.find("numFmtId").value_or("0")));
        }
    }

    void end_element() override {
        // Closing a depth-2 list resets the section, so numFmt or xf elements in a later list are
        // not taken.
        if (depth_ == 2) {
            section_ = Section::other;
        }
        --depth_;
    }

    void characters(std::string_view /*text*/) override {}

private:
    enum class Section { other, number_formats, cell_xfs };

    NumberFormats& formats_;
    std::vector<int>& xf_format_ids_;
    BudgetCharge& charge_;
    int depth_ = 0;
    Section section_ = Section::other;
};

}  // namespace

CellStyles CellStyles::read(const ZipArchive& archive, std::uint64_t entry, std::string_view part_name,
                            MemoryBudget& budget) {
    CellStyles styles;
    styles.charge_ = BudgetCharge(budget);
    NumberFormats formats;
    std::vector<int> xf_format_ids;
    StylesHandler handler(formats, xf_format_ids, styles.charge_);
    parse_part(archive, entry, part_name, handler);

    styles.classes_.reserve(xf_format_ids.size());
    for (const int id : xf_format_ids) {
        styles.classes_.push_back(formats.class_of(id));
    }
    return styles;
}

}  // namespace workbook::xlsx

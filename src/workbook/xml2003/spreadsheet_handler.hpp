// Follows an XML spreadsheet's elements as expat reports them: the styles' number
// formats, the workbook's date system, the worksheets' names, and the cells of the
// one chosen worksheet, into a table. Nothing of the document is held but the
// styles and the cell being read. Names come expanded by the parser, or as
// written, resolved here through the namespaces in scope (the fast reading).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/memory_budget.hpp"
#include "workbook/number_format.hpp"
#include "workbook/sheet_choice.hpp"
#include "workbook/table.hpp"
#include "workbook/xml/namespace_scope.hpp"
#include "workbook/xml/xml_parser.hpp"
#include "workbook/xml2003/cell_places.hpp"
#include "workbook/xml2003/cell_value.hpp"
#include "workbook/xml2003/styles.hpp"

namespace workbook::xml2003 {

class SpreadsheetHandler final : public xml::XmlHandler {
public:
    // Without a table only the worksheets' names are gathered.
    // `names` must be the parser's.
    SpreadsheetHandler(MemoryBudget& budget, SheetChoice choice, TableBuilder* table,
                       xml::NameMode names = xml::NameMode::expanded);

    void start_element(const xml::XmlName& written, const xml::XmlAttributes& raw) override;
    void end_element() override;
    void characters(std::string_view text) override;

    // The worksheets' names seen so far, in document order.
    const std::vector<std::string>& sheet_names() const noexcept { return names_; }
    bool found_sheet() const noexcept { return found_; }

private:
    enum class Element {
        workbook,
        styles,
        style,
        excel_workbook,
        worksheet,
        table,
        row,
        cell,
        data,
        other,
    };

    // A start tag's attributes, each resolved the way its names came.
    struct Attributes {
        const xml::XmlAttributes& raw;
        const xml::NamespaceScope* scope;  // null: names came expanded
    };

    Element child_of(Element parent, const xml::ResolvedName& name, const Attributes& attributes);
    void begin_worksheet(const Attributes& attributes);
    void begin_column(const Attributes& attributes);
    void begin_row(const Attributes& attributes);
    void begin_cell(const Attributes& attributes);
    void begin_data(const Attributes& attributes);
    void end_cell();
    FormatClass style_class(std::string_view id);
    [[noreturn]] void fail_cell(std::string cause) const;

    SheetChoice choice_;
    TableBuilder* table_;
    xml::NameMode names_mode_;
    xml::NamespaceScope scope_;
    std::vector<Element> open_;
    std::vector<std::string> names_;
    BudgetCharge names_charge_;
    bool reading_ = false;  // inside the chosen worksheet
    bool found_ = false;

    StyleTable styles_;
    std::string style_id_;
    std::string style_parent_;
    std::optional<FormatClass> style_format_;
    std::string cached_style_;  // the last style looked up, since neighbouring cells mostly share one
    FormatClass cached_class_ = FormatClass::general;
    FormatClass default_class_ = FormatClass::general;
    bool date1904_ = false;

    CellPlaces places_;
    std::vector<FormatClass> column_classes_;  // from Column elements; general past the end
    std::optional<FormatClass> row_class_;
    std::uint32_t cell_row_ = 0;
    std::uint32_t cell_column_ = 0;
    FormatClass cell_class_ = FormatClass::general;
    bool has_data_ = false;
    DataType data_type_ = DataType::string;
    std::string value_;  // the Data's text, markup of rich text left out
    std::string text_;
    BudgetCharge buffers_charge_;
};

}  // namespace workbook::xml2003

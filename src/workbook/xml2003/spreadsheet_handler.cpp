/*
 * Keeps a stack of Element states, one pushed per start tag and popped per end tag. start_element
 * resolves each name, through scope_ when names come as written or from the expanded URI
 * otherwise, and child_of picks the child's state from its parent's, so an element is recognised
 * only where it belongs and anything else becomes other, as do its descendants. Style elements are
 * gathered into styles_ as they close. The name of every worksheet is kept, but only the chosen
 * worksheet's Table is read: rows and cells are placed by places_, each cell's class comes from
 * its own, its row's or its column's style or Default, and its Data text goes to the table when
 * the Cell closes. Sheet names and the text buffers are charged to the budget.
 */
#include "workbook/xml2003/spreadsheet_handler.hpp"

#include <array>
#include <charconv>
#include <system_error>
#include <utility>

#include "workbook/cell_name.hpp"
#include "workbook/error.hpp"
#include "workbook/xml2003/named_formats.hpp"
#include "workbook/xml2003/spreadsheet_names.hpp"

namespace workbook::xml2003 {

namespace {

using xml::NamespaceId;
using xml::ResolvedName;
using xml::XmlAttributes;
using xml::XmlName;

// The namespaces that the handler tells apart, by their NamespaceId.
constexpr std::array<std::string_view, 2> known_namespaces{spreadsheet_ns, excel_ns};
// expanded_id gives each URI its index in known_namespaces plus one, so these ids must follow that
// array's order.
constexpr NamespaceId spreadsheet = 1;
constexpr NamespaceId excel = 2;
// Any other non-empty URI gets 3, one past the known namespaces.
constexpr NamespaceId other_namespace = known_namespaces.size() + 1;

NamespaceId expanded_id(std::string_view uri) noexcept {
    if (uri.empty()) {
        return xml::no_namespace;
    }
    for (std::size_t i = 0; i < known_namespaces.size(); ++i) {
        if (uri == known_namespaces[i]) {
            return static_cast<NamespaceId>(i + 1);
        }
    }
    return other_namespace;
}

// Each attribute with its resolved name, and its value as a string_view or, for prefixed names, a C string.
template <class Visit>
void for_each_attribute(const XmlAttributes& raw, const xml::NamespaceScope* scope, Visit&& visit) {
    // With a scope, the attributes come as the scope resolved them when this element was entered;
    // without one, each expanded URI is mapped by expanded_id.
    if (scope != nullptr) {
        for (const xml::NamespaceScope::Attribute& attribute : scope->attributes()) {
            visit(attribute.name, attribute.value);
        }
    } else {
        raw.for_each([&](const XmlName& name, std::string_view value) {
            visit(ResolvedName{expanded_id(name.ns), name.local}, value);
        });
    }
}

// Attributes in the spreadsheet namespace, or without a prefix as some producers write them,
// found in one pass: cells are many, and each has a few.
template <std::size_t Count, class Attributes>
std::array<std::optional<std::string_view>, Count> attributes_named(const Attributes& attributes,
                                                                    const std::array<std::string_view, Count>& locals) {
    // If a name occurs both prefixed and unprefixed, the slot keeps whichever comes later, since
    // each match overwrites it.
    std::array<std::optional<std::string_view>, Count> values;
    for_each_attribute(attributes.raw, attributes.scope, [&](const ResolvedName& name, const auto& value) {
        // A matching local name in the excel or any other namespace is skipped.
        if (name.ns != xml::no_namespace && name.ns != spreadsheet) {
            return;
        }
        for (std::size_t i = 0; i < Count; ++i) {
            if (name.local == locals[i]) {
                values[i] = std::string_view(value);
            }
        }
    });
    return values;
}

template <class Attributes>
std::optional<std::string_view> attribute(const Attributes& attributes, std::string_view local) {
    // The single-name case, e.g. "ID" on a Style with ss:ID="s21" gives "s21".
    return attributes_named<1>(attributes, {local})[0];
}

// Returns, not throws, so that callers throw it and fail_cell can stay [[noreturn]].
Error damaged(std::string cause, std::string where) {
    Error error(ErrorKind::damaged, std::move(cause));
    error.add_context(std::move(where));
    return error;
}

// A whole number attribute: nothing when it is absent, damage when it is no number.
std::optional<std::uint64_t> number_attribute(const std::optional<std::string_view>& text, std::string_view element,
                                              std::string_view local) {
    if (!text) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    // Only plain decimal digits filling the whole text pass: "12" gives 12, while "", "12a", "-1",
    // "+1" and values past uint64 throw, quoting at most 32 characters of the text.
    if (error != std::errc() || end != text->data() + text->size() || text->empty()) {
        throw damaged("属性值不是有效的整数", std::string(element) + " ss:" + std::string(local) + "=\"" +
                                                  std::string(text->substr(0, 32)) + "\"");
    }
    return value;
}

bool is(const ResolvedName& name, NamespaceId ns, std::string_view local) noexcept {
    return name.ns == ns && name.local == local;
}

}  // namespace

SpreadsheetHandler::SpreadsheetHandler(MemoryBudget& budget, SheetChoice choice, TableBuilder* table,
                                       xml::NameMode names)
    : choice_(std::move(choice)),
      table_(table),
      names_mode_(names),
      scope_(known_namespaces),
      names_charge_(budget),
      styles_(budget),
      buffers_charge_(budget) {}

// In prefixed mode every start tag enters a scope, even inside skipped elements, so that each
// leave in end_element stays paired with an enter.
void SpreadsheetHandler::start_element(const XmlName& written, const XmlAttributes& raw) {
    const bool prefixed = names_mode_ == xml::NameMode::prefixed;
    if (prefixed) {
        scope_.enter(raw);
    }
    const ResolvedName name =
        prefixed ? scope_.element(written.local) : ResolvedName{expanded_id(written.ns), written.local};
    // Attributes only borrows raw and scope_ for the length of this call.
    const Attributes attributes{raw, prefixed ? &scope_ : nullptr};
    // The root must be the spreadsheet namespace's Workbook; any other root throws not_workbook
    // before anything is read.
    if (open_.empty()) {
        if (!is(name, spreadsheet, "Workbook")) {
            throw Error(ErrorKind::not_workbook, "XML 文档的根元素不是 Excel 2003 XML 电子表格的 Workbook");
        }
        open_.push_back(Element::workbook);
        return;
    }
    open_.push_back(child_of(open_.back(), name, attributes));
}

SpreadsheetHandler::Element SpreadsheetHandler::child_of(Element parent, const ResolvedName& name,
                                                         const Attributes& attributes) {
    switch (parent) {
    case Element::workbook:
        if (is(name, spreadsheet, "Worksheet")) {
            begin_worksheet(attributes);
            return Element::worksheet;
        }
        if (is(name, spreadsheet, "Styles")) {
            return Element::styles;
        }
        if (is(name, excel, "ExcelWorkbook")) {
            return Element::excel_workbook;
        }
        return Element::other;
    case Element::styles:
        if (is(name, spreadsheet, "Style")) {
            // A Style's ID, Parent and format are held in members until its end tag, where they go
            // to styles_; a NumberFormat inside it sets style_format_.
            style_id_ = attribute(attributes, "ID").value_or("");
            style_parent_ = attribute(attributes, "Parent").value_or("");
            style_format_.reset();
            return Element::style;
        }
        return Element::other;
    case Element::style:
        if (is(name, spreadsheet, "NumberFormat")) {
            // A NumberFormat without a Format attribute counts as General.
            style_format_ = format_class(attribute(attributes, "Format").value_or("General"));
        }
        return Element::other;
    case Element::excel_workbook:
        if (is(name, excel, "Date1904")) {
            date1904_ = true;
        }
        return Element::other;
    case Element::worksheet:
        // The Tables of worksheets that are not chosen become other, so their rows and cells are
        // never read.
        if (reading_ && is(name, spreadsheet, "Table")) {
            return Element::table;
        }
        return Element::other;
    case Element::table:
        if (is(name, spreadsheet, "Row")) {
            begin_row(attributes);
            return Element::row;
        }
        if (is(name, spreadsheet, "Column")) {
            begin_column(attributes);
        }
        return Element::other;
    case Element::row:
        if (is(name, spreadsheet, "Cell")) {
            begin_cell(attributes);
            return Element::cell;
        }
        return Element::other;
    case Element::cell:
        if (is(name, spreadsheet, "Data")) {
            begin_data(attributes);
            return Element::data;
        }
        return Element::other;                 // a comment, a smart tag, phonetic text
    case Element::data: return Element::data;  // the markup of rich text: its text is the cell's
    case Element::other: return Element::other;
    }
    return Element::other;
}

void SpreadsheetHandler::end_element() {
    if (names_mode_ == xml::NameMode::prefixed) {
        scope_.leave();
    }
    // Popping here matches the one push that each start_element makes.
    const Element closed = open_.back();
    open_.pop_back();
    switch (closed) {
    // Moving the ID and parent empties them for the next Style; style_format_ is reset when that
    // Style starts.
    case Element::style: styles_.add(std::move(style_id_), std::move(style_parent_), style_format_); break;
    case Element::styles:
        // Resetting the cache to the empty ID, whose class_of is general, drops any lookup made
        // before all styles were known.
        cached_style_.clear();
        cached_class_ = styles_.class_of(cached_style_);
        default_class_ = styles_.class_of("Default");
        break;
    case Element::row: places_.end_row(); break;
    case Element::cell: end_cell(); break;
    case Element::worksheet:
        // reading_ is cleared before finish, so the Tables of later worksheets are skipped.
        if (reading_) {
            reading_ = false;
            finish();
        }
        break;
    default: break;
    }
}

void SpreadsheetHandler::characters(std::string_view text) {
    // Text is kept only inside Data and the rich-text markup within it, which stays data; text
    // anywhere else is dropped.
    if (!open_.empty() && open_.back() == Element::data && has_data_) {
        value_.append(text);
        // The charge is raised only when value_ outgrows it, and then set to both buffers'
        // capacities, so the budget follows growth without a call for each chunk.
        if (value_.capacity() > buffers_charge_.bytes()) {
            buffers_charge_.set(value_.capacity() + text_.capacity());
        }
    }
}

void SpreadsheetHandler::begin_worksheet(const Attributes& attributes) {
    const std::optional<std::string_view> name = attribute(attributes, "Name");
    // A worksheet without a Name is named by its 1-based place, e.g. one with two worksheets
    // before it becomes "Sheet3".
    std::string sheet_name = name ? std::string(*name) : "Sheet" + std::to_string(names_.size() + 1);
    names_charge_.add(sheet_name.size() + sizeof(std::string));
    names_.push_back(std::move(sheet_name));
    // Without a table only names are gathered; once a worksheet is chosen, later ones are not
    // compared, so the first match wins.
    if (table_ == nullptr || found_) {
        return;
    }
    // A name is compared exactly; otherwise the position is checked against the 1-based count,
    // e.g. position 2 picks the second Worksheet.
    const bool chosen = choice_.name ? names_.back() == *choice_.name : names_.size() == choice_.position;
    if (chosen) {
        found_ = true;
        reading_ = true;
    }
}

void SpreadsheetHandler::begin_column(const Attributes& attributes) {
    // Columns are numbered as cells are: after the one before unless an index says otherwise.
    static constexpr std::string_view element = "Column";
    const auto [index_text, span_text, style] = attributes_named<3>(attributes, {"Index", "Span", "StyleID"});
    const std::optional<std::uint64_t> index = number_attribute(index_text, element, "Index");
    const std::uint64_t span = number_attribute(span_text, element, "Span").value_or(0);
    // Index is 1-based, and 0 is taken as 1; without an Index the column comes right after the
    // last one column_classes_ covers. E.g. Index 3 gives first 2.
    const std::uint64_t first = index ? *index - (*index > 0 ? 1 : 0) : column_classes_.size();
    if (first >= max_columns) {
        return;
    }
    // Span counts the extra columns, e.g. Index 3 with Span 2 covers 2 to 4 and gives end 5; span
    // is capped before the addition so the sum cannot overflow, and end never passes max_columns.
    const std::uint64_t end =
        std::min<std::uint64_t>(first + 1 + std::min<std::uint64_t>(span, max_columns), max_columns);
    if (column_classes_.size() < end) {
        // Columns newly covered, gaps before first included, take the Default class.
        column_classes_.resize(end, default_class_);
    }
    if (style) {
        const FormatClass format = style_class(*style);
        for (std::uint64_t column = first; column < end; ++column) {
            column_classes_[column] = format;
        }
    }
}

void SpreadsheetHandler::begin_row(const Attributes& attributes) {
    static constexpr std::string_view element = "Row";
    const auto [index, span, style] = attributes_named<3>(attributes, {"Index", "Span", "StyleID"});
    places_.begin_row(number_attribute(index, element, "Index"), number_attribute(span, element, "Span").value_or(0));
    // The row's style lasts until the next Row, for cells that have no StyleID of their own.
    row_class_ = style ? std::optional<FormatClass>(style_class(*style)) : std::nullopt;
}

void SpreadsheetHandler::begin_cell(const Attributes& attributes) {
    static constexpr std::string_view element = "Cell";
    cell_row_ = places_.row();
    const auto [index, across, down, style] =
        attributes_named<4>(attributes, {"Index", "MergeAcross", "MergeDown", "StyleID"});
    cell_column_ = places_.place_cell(number_attribute(index, element, "Index"),
                                      number_attribute(across, element, "MergeAcross").value_or(0),
                                      number_attribute(down, element, "MergeDown").value_or(0));
    // A cell's own style, else its row's, else its column's, else the default.
    if (style) {
        cell_class_ = style_class(*style);
    } else if (row_class_) {
        cell_class_ = *row_class_;
    } else {
        // A column that no Column element reached takes the Default class.
        cell_class_ = cell_column_ < column_classes_.size() ? column_classes_[cell_column_] : default_class_;
    }
    // has_data_ stays false unless a Data follows, so end_cell adds nothing for a cell without
    // one.
    has_data_ = false;
    value_.clear();
}

void SpreadsheetHandler::begin_data(const Attributes& attributes) {
    // A formula's cached result is its Data; a formula cell without one stays empty.
    const std::string_view type = attribute(attributes, "Type").value_or("String");
    // A missing Type reads as String; an unknown one fails the cell, quoting at most 32 characters
    // of the type.
    if (!parse_data_type(type, data_type_)) {
        fail_cell("未知的数据类型 ss:Type=\"" + std::string(type.substr(0, 32)) + "\"");
    }
    has_data_ = true;
    value_.clear();
}

void SpreadsheetHandler::end_cell() {
    if (!has_data_) {
        return;
    }
    text_.clear();
    // cell_class_ and date1904_ go along, so that a number can be written by its style's class.
    const CellText result = append_cell_text(text_, data_type_, value_, cell_class_, date1904_);
    if (!result.valid) {
        fail_cell(data_type_ == DataType::number    ? "数值无效"
                  : data_type_ == DataType::boolean ? "逻辑值无效"
                                                    : "日期值无效");
    }
    // Only non-empty text reaches the table; table_ is not null here, since a Table is only read
    // while reading_, which needs a table.
    if (!text_.empty()) {
        table_->add_cell(cell_row_, cell_column_, text_, result.plain);
    }
    // The same charging rule as in characters, checked once per cell so that text_'s growth counts
    // too.
    if (text_.capacity() + value_.capacity() > buffers_charge_.bytes()) {
        buffers_charge_.set(value_.capacity() + text_.capacity());
    }
}

FormatClass SpreadsheetHandler::style_class(std::string_view id) {
    // A one-entry cache: neighbouring cells that name the same style skip walking its chain of
    // parents in styles_.
    if (id != cached_style_) {
        cached_style_.assign(id);
        cached_class_ = styles_.class_of(id);
    }
    return cached_class_;
}

void SpreadsheetHandler::fail_cell(std::string cause) const {
    // The error's context names the cell being read, from cell_row_ and cell_column_.
    throw damaged(std::move(cause), cell_context(cell_row_, cell_column_));
}

}  // namespace workbook::xml2003

// The fast scanner's consumer for worksheet parts: rows and cells into SheetCells.
#include "workbook/xlsx/sheet/sheet_scanner.hpp"

#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/xlsx/sheet/sheet_elements.hpp"
#include "workbook/xlsx/tokens/byte_search.hpp"
#include "workbook/xlsx/tokens/xml_tokenizer.hpp"

namespace workbook::xlsx {

namespace {

class CellsConsumer {
public:
    using Element = SheetElement;

    CellsConsumer(SheetCells& cells, SlicePlace place) : cells_(cells), place_(place) {}

    static Element classify(Element parent, std::string_view name) noexcept {
        return classify_sheet_element(parent, name);
    }
    static std::string_view name_of(Element kind) noexcept { return sheet_element_name(kind); }
    static bool holds_text(Element kind) noexcept { return kind == Element::value || kind == Element::text; }
    static std::vector<Element> between() { return {Element::worksheet, Element::sheet_data}; }

    // The quick path spells out the tags of the usual cell; they are the ones that
    // sheet_elements.hpp names.
    static_assert(classify_sheet_element(Element::row, "c") == Element::cell);
    static_assert(classify_sheet_element(Element::cell, "v") == Element::value);

    const char* quick(std::vector<Element>& open, const char* p, const char* e) {
        // "<c" and a space: the one tag that every cell has.
        if (open.back() != Element::row || e - p <= 3 || p[1] != 'c' || p[2] != ' ') {
            return nullptr;
        }
        return cell(open, p, e);
    }

    void open(Element kind, const StartTag& tag) {
        switch (kind) {
        case Element::row: begin_row(tag); break;
        case Element::cell: {
            CellAttributes attributes;
            for (const Attribute& attribute : tag.list()) {
                const CellAttributes::Which which = CellAttributes::which(attribute.name);
                if (which != CellAttributes::none) {
                    attributes.take(attribute.name, value_of(attribute, scratch_[which]));
                }
            }
            cells_.begin_cell(attributes);
            break;
        }
        case Element::inline_string: cells_.mark_inline(); break;
        default: break;
        }
    }

    bool close(Element kind) {
        if (kind == Element::cell) {
            cells_.end_cell();
        }
        return kind == Element::sheet_data;  // what follows the cells holds no values
    }

    void text(Element kind, std::string_view text) {
        if (kind == Element::value) {
            cells_.append_value(text);
        } else if (kind == Element::text) {
            cells_.append_inline(text);
        }
    }

private:
    void begin_row(const StartTag& tag) {
        const Attribute* number = nullptr;
        for (const Attribute& attribute : tag.list()) {
            if (attribute.name == row_number_attribute) {
                number = &attribute;
            }
        }
        if (number == nullptr && (place_ == SlicePlace::middle || place_ == SlicePlace::last) && !row_seen_) {
            lexer::unhandled(xml::LeftReason::slice);  // its number would follow from rows in an earlier slice
        }
        row_seen_ = true;
        if (number != nullptr) {
            const std::string_view text = value_of(*number, scratch_[0]);
            cells_.begin_row(&text);
        } else {
            cells_.begin_row(nullptr);
        }
    }

    // A cell as spreadsheet programs write it, <c r="B2" s="1" t="s"><v>7</v></c>:
    // the attributes r, s and t, each at most once, one space before each, double
    // quotes, plain values. Nothing is done unless all of it matches; anything
    // else is read the general way.
    const char* cell(std::vector<Element>& open, const char* p, const char* e) {
        CellAttributes attributes;
        const char* q = p + 2;
        for (;;) {
            constexpr std::ptrdiff_t shortest_attribute = 5;  // ' r="">'
            if (e - q < shortest_attribute) {
                return nullptr;
            }
            if (*q == '>') {
                ++q;
                break;
            }
            if (q[0] == '/' && q[1] == '>') {
                cells_.begin_cell(attributes);
                cells_.end_cell();
                return q + 2;
            }
            const CellAttributes::Which which = CellAttributes::which(std::string_view(q + 1, 1));
            if (which == CellAttributes::none || q[0] != ' ' || q[2] != '=' || q[3] != '"' ||
                attributes.values[which].data() != nullptr) {
                return nullptr;
            }
            const char* value = q + 4;
            const char* v = lexer::find_value_stop(value, e, '"', simd_);
            if (v == e || *v != '"') {
                return nullptr;
            }
            attributes.take(std::string_view(q + 1, 1), std::string_view(value, static_cast<std::size_t>(v - value)));
            q = v + 1;
        }
        cells_.begin_cell(attributes);
        return cell_content(open, q, e);
    }

    // After a cell's start tag: the usual content, <v>text</v></c>, when it is all
    // in the buffer and its text is plain; otherwise the cell stays open and its
    // content is read the general way.
    const char* cell_content(std::vector<Element>& open, const char* q, const char* e) {
        constexpr std::string_view opening = "<v>";
        constexpr std::string_view closing = "</v></c>";
        if (static_cast<std::size_t>(e - q) < opening.size() || std::memcmp(q, opening.data(), opening.size()) != 0) {
            open.push_back(Element::cell);
            return q;
        }
        const char* text = q + opening.size();
        const char* t = lexer::find_text_stop(text, e, simd_);
        if (static_cast<std::size_t>(e - t) < closing.size() || std::memcmp(t, closing.data(), closing.size()) != 0) {
            open.push_back(Element::cell);
            return q;
        }
        cells_.end_cell(std::string_view(text, static_cast<std::size_t>(t - text)));
        return t + closing.size();
    }

    SheetCells& cells_;
    SlicePlace place_;
    lexer::Simd simd_ = lexer::current_simd();
    bool row_seen_ = false;
    std::array<std::string, 3> scratch_;  // decoded attribute values, by CellAttributes::Which
};

}  // namespace

bool scan_worksheet(const ReadPart& read, SheetCells& cells, MemoryBudget& budget, xml::HandOver* hand_over) {
    CellsConsumer consumer(cells, SlicePlace::whole);
    return tokenize(consumer, SlicePlace::whole, nullptr, hand_over, read, budget);
}

bool scan_worksheet(ReadAhead& ahead, SheetCells& cells, MemoryBudget& budget, xml::HandOver* hand_over) {
    CellsConsumer consumer(cells, SlicePlace::whole);
    return tokenize(consumer, SlicePlace::whole, nullptr, hand_over, ahead, budget);
}

bool scan_worksheet_slice(std::span<const char> bytes, SlicePlace place, RootNamespaces& root, SheetCells& cells) {
    CellsConsumer consumer(cells, place);
    return tokenize(consumer, place, &root, nullptr, bytes);
}

}  // namespace workbook::xlsx

#include "workbook/xlsx/shared_strings.hpp"

#include "workbook/xlsx/ooxml_names.hpp"
#include "workbook/xlsx/part_reader.hpp"
#include "workbook/xlsx/text_escape.hpp"

namespace workbook::xlsx {

// An <si> holds its text in a <t>, or in the <t> of each rich-text run <r>; the
// <t> inside phonetic runs (<rPh>) is a reading aid, not part of the text.
class SharedStringsHandler final : public XmlHandler {
public:
    SharedStringsHandler(SharedStrings& strings, MemoryBudget& budget) : strings_(strings), budget_(budget) {}

    void start_element(const XmlName& name, const XmlAttributes& /*attributes*/) override {
        ++depth_;
        if (!in_item_ && depth_ == 2 && name.local == "si" && is_spreadsheet_ns(name.ns)) {
            in_item_ = true;
            raw_.clear();
        } else if (in_item_ && is_spreadsheet_ns(name.ns)) {
            if (depth_ == 3 && name.local == "r") {
                in_run_ = true;
            } else if (name.local == "t" && (depth_ == 3 || (depth_ == 4 && in_run_))) {
                text_depth_ = depth_;
            }
        }
    }

    void end_element() override {
        if (depth_ == text_depth_) {
            text_depth_ = 0;
        }
        if (depth_ == 3) {
            in_run_ = false;
        } else if (depth_ == 2 && in_item_) {
            in_item_ = false;
            append_item();
        }
        --depth_;
    }

    void characters(std::string_view text) override {
        if (text_depth_ != 0) {
            raw_.append(text);
            charge_growth();
        }
    }

private:
    void append_item() {
        append_unescaped(strings_.arena_, raw_);
        strings_.ends_.push_back(strings_.arena_.size());
        charge_growth();
    }

    void charge_growth() {
        const std::size_t held =
            strings_.arena_.capacity() + strings_.ends_.capacity() * sizeof(std::size_t) + raw_.capacity();
        if (held > charged_) {
            budget_.charge(held - charged_);
            charged_ = held;
        }
    }

    SharedStrings& strings_;
    MemoryBudget& budget_;
    std::string raw_;  // the current item's text before its escapes are decoded
    std::size_t charged_ = 0;
    int depth_ = 0;
    int text_depth_ = 0;  // of the <t> whose text counts, 0 outside
    bool in_item_ = false;
    bool in_run_ = false;
};

SharedStrings SharedStrings::read(const ZipArchive& archive, std::uint64_t entry, std::string_view part_name,
                                  MemoryBudget& budget) {
    SharedStrings strings;
    SharedStringsHandler handler(strings, budget);
    parse_part(archive, entry, part_name, handler);
    return strings;
}

}  // namespace workbook::xlsx

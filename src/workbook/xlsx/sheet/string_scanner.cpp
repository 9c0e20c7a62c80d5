// The fast scanner's consumer for shared string table parts: each item's texts into StringItems.
#include "workbook/xlsx/sheet/string_scanner.hpp"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "workbook/xlsx/tokens/byte_search.hpp"
#include "workbook/xlsx/tokens/xml_tokenizer.hpp"

namespace workbook::xlsx {

namespace {

class ItemsConsumer {
public:
    // The <t> of an item, and of each rich-text run <r>, hold its text; the <t>
    // inside phonetic runs (<rPh>) is a reading aid and stays out.
    enum class Element : std::uint8_t { document, other, sst, item, run, text };

    explicit ItemsConsumer(StringItems& items) : items_(items) {}

    static Element classify(Element parent, std::string_view name) noexcept {
        switch (parent) {
        case Element::document: return name == "sst" ? Element::sst : Element::other;
        case Element::sst: return name == "si" ? Element::item : Element::other;
        case Element::item:
            if (name == "t") {
                return Element::text;
            }
            return name == "r" ? Element::run : Element::other;
        case Element::run: return name == "t" ? Element::text : Element::other;
        default: return Element::other;
        }
    }
    static std::string_view name_of(Element kind) noexcept {
        switch (kind) {
        case Element::sst: return "sst";
        case Element::item: return "si";
        case Element::run: return "r";
        case Element::text: return "t";
        default: return {};
        }
    }
    static bool holds_text(Element kind) noexcept { return kind == Element::text; }
    static std::vector<Element> between() { return {Element::sst}; }

    // A shared string as spreadsheet programs write most of them,
    // <si><t>text</t></si>, its text plain, all in the buffer: the item's end, or
    // nullptr for anything else, which is read the general way.
    const char* quick(std::vector<Element>& open, const char* p, const char* e) {
        if (open.back() != Element::sst) {
            return nullptr;
        }
        constexpr std::string_view start = "<si><t>";
        constexpr std::string_view start_preserved = "<si><t xml:space=\"preserve\">";
        constexpr std::string_view closing = "</t></si>";
        const auto starts = [e](const char* at, std::string_view text) {
            return static_cast<std::size_t>(e - at) >= text.size() && std::memcmp(at, text.data(), text.size()) == 0;
        };
        const char* q = nullptr;
        if (starts(p, start)) {
            q = p + start.size();
        } else if (starts(p, start_preserved)) {
            q = p + start_preserved.size();
        } else {
            return nullptr;
        }
        const char* text = q;
        for (;;) {
            q = lexer::find_text_stop(q, e, simd_);
            // Characters of a script beyond ASCII mostly follow one another.
            while (q < e && lexer::text_class(*q) == lexer::multibyte) {
                q = lexer::skip_utf8(q, e);
                if (q == nullptr) {
                    return nullptr;
                }
            }
            if (q == e || lexer::text_class(*q) != lexer::plain) {
                break;
            }
        }
        if (!starts(q, closing)) {
            return nullptr;
        }
        items_.begin_item();
        items_.append_text(std::string_view(text, static_cast<std::size_t>(q - text)));
        items_.end_item();
        return q + closing.size();
    }

    void open(Element kind, const StartTag& /*tag*/) {
        if (kind == Element::item) {
            items_.begin_item();
        }
    }

    bool close(Element kind) {
        if (kind == Element::item) {
            items_.end_item();
        }
        return false;
    }

    void text(Element kind, std::string_view text) {
        if (kind == Element::text) {
            items_.append_text(text);
        }
    }

private:
    StringItems& items_;
    lexer::Simd simd_ = lexer::current_simd();
};

}  // namespace

bool scan_shared_strings(const ReadPart& read, StringItems& items, MemoryBudget& budget, xml::HandOver* hand_over) {
    ItemsConsumer consumer(items);
    return tokenize(consumer, SlicePlace::whole, nullptr, hand_over, read, budget);
}

bool scan_shared_strings(ReadAhead& ahead, StringItems& items, MemoryBudget& budget, xml::HandOver* hand_over) {
    ItemsConsumer consumer(items);
    return tokenize(consumer, SlicePlace::whole, nullptr, hand_over, ahead, budget);
}

bool scan_shared_strings_slice(std::span<const char> bytes, SlicePlace place, RootNamespaces& root,
                               StringItems& items) {
    ItemsConsumer consumer(items);
    return tokenize(consumer, place, &root, nullptr, bytes);
}

}  // namespace workbook::xlsx

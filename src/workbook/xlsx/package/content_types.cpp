/*
 * Reads the package's [Content_Types].xml into two ordered lists of (key, content type): Override
 * entries keyed by part name without its leading slash, Default entries keyed by extension, each
 * charged to the memory budget as it is added. ContentTypes::of then answers for a part by
 * scanning the overrides first and the defaults by the part's extension second, comparing keys
 * through part_key; the first match wins.
 */
#include "workbook/xlsx/package/content_types.hpp"

#include "workbook/xlsx/package/ooxml_names.hpp"
#include "workbook/xlsx/package/part_name.hpp"
#include "workbook/xlsx/package/part_reader.hpp"

namespace workbook::xlsx {

namespace {

std::string_view without_slash(std::string_view name) {
    // Strips one leading slash or backslash: "/xl/workbook.xml" becomes "xl/workbook.xml"; an
    // empty name stays empty.
    return !name.empty() && (name.front() == '/' || name.front() == '\\') ? name.substr(1) : name;
}

class ContentTypesHandler final : public xml::XmlHandler {
public:
    ContentTypesHandler(std::vector<std::pair<std::string, std::string>>& overrides,
                        std::vector<std::pair<std::string, std::string>>& defaults, BudgetCharge& charge)
        : overrides_(overrides), defaults_(defaults), charge_(charge) {}

    void start_element(const xml::XmlName& name, const xml::XmlAttributes& attributes) override {
        // Elements outside the content types namespace are ignored whatever their local name.
        if (name.ns != content_types_ns) {
            return;
        }
        // A missing attribute becomes an empty string, so the entry is still stored, with an empty
        // key or type.
        const std::string_view type = attributes.find("ContentType").value_or("");
        std::vector<std::pair<std::string, std::string>>* list = nullptr;
        std::string_view key;
        if (name.local == "Override") {
            list = &overrides_;
            key = without_slash(attributes.find("PartName").value_or(""));
        } else if (name.local == "Default") {
            list = &defaults_;
            key = attributes.find("Extension").value_or("");
        } else {
            return;
        }
        // Charged before the copy: the pair's own size plus both strings' bytes.
        charge_.add(sizeof(list->front()) + key.size() + type.size());
        list->emplace_back(key, type);
    }
    void end_element() override {}
    void characters(std::string_view /*text*/) override {}

private:
    std::vector<std::pair<std::string, std::string>>& overrides_;
    std::vector<std::pair<std::string, std::string>>& defaults_;
    BudgetCharge& charge_;
};

}  // namespace

ContentTypes ContentTypes::read(const ZipArchive& archive, std::uint64_t entry, MemoryBudget& budget) {
    ContentTypes types;
    types.charge_ = BudgetCharge(budget);
    ContentTypesHandler handler(types.overrides_, types.defaults_, types.charge_);
    parse_part(archive, entry, "[Content_Types].xml", handler);
    return types;
}

std::string_view ContentTypes::of(std::string_view part) const {
    const std::string key = part_key(part);
    for (const auto& [name, type] : overrides_) {
        if (part_key(name) == key) {
            return type;
        }
    }
    // The extension must lie in the last path segment: "xl/a.d/sheet1" has a slash after its dot,
    // so no default applies and the result is empty.
    const std::size_t dot = part.rfind('.');
    if (dot == std::string_view::npos || part.find('/', dot) != std::string_view::npos) {
        return {};
    }
    const std::string extension = part_key(part.substr(dot + 1));
    for (const auto& [name, type] : defaults_) {
        if (part_key(name) == extension) {
            return type;
        }
    }
    return {};
}

}  // namespace workbook::xlsx

/*
 * Parses a .rels part into Relationship records and indexes them by id. read runs the part through
 * RelationshipsHandler, which appends one record per Relationship element with its internal target
 * already resolved against the source part. It then builds by_id_ as a stable sort of indexes so
 * that find_id can binary search, while find_type scans items_ in document order. Every kept byte
 * is charged to the budget through charge_.
 */
#include "workbook/xlsx/package/relationships.hpp"

#include <algorithm>
#include <numeric>

#include "workbook/xlsx/package/ooxml_names.hpp"
#include "workbook/xlsx/package/part_name.hpp"
#include "workbook/xlsx/package/part_reader.hpp"

namespace workbook::xlsx {

namespace {

// Holds references to the vector, the source part name and the charge it fills, so it must not
// outlive the Relationships being read.
class RelationshipsHandler final : public xml::XmlHandler {
public:
    RelationshipsHandler(std::vector<Relationship>& items, std::string_view source_part, BudgetCharge& charge)
        : items_(items), source_part_(source_part), charge_(charge) {}

    void start_element(const xml::XmlName& name, const xml::XmlAttributes& attributes) override {
        // Other elements are skipped, and no depth is tracked, so a Relationship element in the
        // right namespace counts wherever it is nested.
        if (name.local != "Relationship" || name.ns != package_relationships_ns) {
            return;
        }
        Relationship item;
        item.id = attributes.find("Id").value_or("");
        item.type = attributes.find("Type").value_or("");
        // A missing attribute reads as an empty string; only the exact value "External" marks a
        // target as external, which leaves it unresolved.
        item.external = attributes.find("TargetMode").value_or("") == "External";
        const std::string_view target = attributes.find("Target").value_or("");
        item.target = item.external ? std::string(target) : resolve_target(source_part_, target);
        charge_.add(sizeof(Relationship) + item.id.size() + item.type.size() + item.target.size());
        items_.push_back(std::move(item));
    }
    void end_element() override {}
    void characters(std::string_view /*text*/) override {}

private:
    std::vector<Relationship>& items_;
    std::string_view source_part_;
    BudgetCharge& charge_;
};

}  // namespace

bool Relationship::has_type(std::string_view name) const noexcept {
    // The character before the suffix must be '/': ".../worksheet" ends in "sheet", but
    // has_type("sheet") is false because the preceding character is 'k'.
    return type.size() > name.size() && type.ends_with(name) && type[type.size() - name.size() - 1] == '/';
}

Relationships Relationships::read(const ZipArchive& archive, std::uint64_t entry, std::string_view rels_part,
                                  std::string_view source_part, MemoryBudget& budget) {
    Relationships relationships;
    relationships.charge_ = BudgetCharge(budget);
    RelationshipsHandler handler(relationships.items_, source_part, relationships.charge_);
    parse_part(archive, entry, rels_part, handler);
    auto& by_id = relationships.by_id_;
    // The index is charged before it is sized, one std::size_t per item.
    relationships.charge_.add(relationships.items_.size() * sizeof(std::size_t));
    by_id.resize(relationships.items_.size());
    std::iota(by_id.begin(), by_id.end(), std::size_t{0});
    // stable_sort keeps equal ids in document order, which find_id relies on to return the
    // earliest of duplicates.
    std::stable_sort(by_id.begin(), by_id.end(), [&items = relationships.items_](std::size_t a, std::size_t b) {
        return items[a].id < items[b].id;
    });
    return relationships;
}

const Relationship* Relationships::find_id(std::string_view id) const noexcept {
    // lower_bound yields the first index whose id is not less than the one wanted; the equality
    // test after it rejects a near miss.
    const auto found = std::lower_bound(
        by_id_.begin(), by_id_.end(), id,
        [this](std::size_t index, std::string_view wanted) { return std::string_view(items_[index].id) < wanted; });
    if (found == by_id_.end() || items_[*found].id != id) {
        return nullptr;
    }
    return &items_[*found];
}

const Relationship* Relationships::find_type(std::string_view type_name) const noexcept {
    for (const Relationship& item : items_) {
        if (!item.external && item.has_type(type_name)) {
            return &item;
        }
    }
    return nullptr;
}

}  // namespace workbook::xlsx

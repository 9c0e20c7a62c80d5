#include "workbook/xml2003/styles.hpp"

#include <utility>

namespace workbook::xml2003 {

namespace {

// Real style sheets nest a few levels; a longer chain is a loop.
constexpr int max_parent_chain = 64;
// A map entry's nodes and bookkeeping besides its strings.
constexpr std::size_t entry_overhead = 96;

}  // namespace

void StyleTable::add(std::string id, std::string parent, std::optional<FormatClass> format) {
    charge_.add(entry_overhead + id.size() + parent.size());
    styles_.insert_or_assign(std::move(id), Style{std::move(parent), format});
}

FormatClass StyleTable::class_of(std::string_view id) const {
    for (int step = 0; step < max_parent_chain && !id.empty(); ++step) {
        const auto found = styles_.find(std::string(id));
        if (found == styles_.end()) {
            break;
        }
        if (found->second.format) {
            return *found->second.format;
        }
        id = found->second.parent;
    }
    return FormatClass::general;
}

}  // namespace workbook::xml2003

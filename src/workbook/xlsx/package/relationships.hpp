// The relationships of one package part (a .rels part).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/memory_budget.hpp"
#include "workbook/xlsx/package/zip_archive.hpp"

namespace workbook::xlsx {

struct Relationship {
    std::string id;
    std::string type;    // a URI; see has_type
    std::string target;  // the resolved part name, or the raw target when external
    bool external = false;

    // Whether the type ends in "/<name>", which holds for the transitional and the strict URI alike.
    bool has_type(std::string_view name) const noexcept;
};

class Relationships {
public:
    // Reads the .rels part `rels_part` of the part `source_part`, charging what it keeps.
    static Relationships read(const ZipArchive& archive, std::uint64_t entry, std::string_view rels_part,
                              std::string_view source_part, MemoryBudget& budget);

    const Relationship* find_id(std::string_view id) const noexcept;
    // The first internal relationship of a type.
    const Relationship* find_type(std::string_view type_name) const noexcept;

private:
    std::vector<Relationship> items_;
    // Indexes into items_ sorted by id, the earlier item first among equal ids: a workbook
    // may list many sheets, and looking each up in a long list would take quadratic time.
    std::vector<std::size_t> by_id_;
    BudgetCharge charge_;  // what items_ and by_id_ hold
};

}  // namespace workbook::xlsx

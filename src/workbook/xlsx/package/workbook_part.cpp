/*
 * Reads what the workbook part says about its root, its date system and its sheets.
 * WorkbookHandler counts element depth, so that it only looks at the root (depth 1), the root's
 * children (depth 2) and the sheet elements inside sheets (depth 3). read_workbook_part parses the
 * whole part and only then rejects a root that was written in a pre-release namespace.
 */
#include "workbook/xlsx/package/workbook_part.hpp"

#include <string>

#include "workbook/error.hpp"
#include "workbook/xlsx/package/ooxml_names.hpp"
#include "workbook/xlsx/package/part_reader.hpp"

namespace workbook::xlsx {

namespace {

class WorkbookHandler final : public xml::XmlHandler {
public:
    explicit WorkbookHandler(WorkbookInfo& info) : info_(info) {}

    void start_element(const xml::XmlName& name, const xml::XmlAttributes& attributes) override {
        // depth_ rises on every element, whatever its namespace, and falls in end_element, so it
        // always matches the document's nesting.
        ++depth_;
        // Tested before the namespace filter, because a pre-release root is in neither spreadsheet
        // namespace and would otherwise be skipped.
        if (depth_ == 1 && name.local == "workbook" && is_prerelease_spreadsheet_ns(name.ns)) {
            prerelease_ = true;
        }
        if (!is_spreadsheet_ns(name.ns)) {
            return;
        }
        if (depth_ == 1) {
            // A root in a spreadsheet namespace but with another name leaves spreadsheet false; so
            // does a root outside both namespaces, which never gets here.
            info_.spreadsheet = name.local == "workbook";
        } else if (depth_ == 2 && name.local == "workbookPr") {
            const std::string_view value = attributes.find("date1904").value_or("");
            // Only "1" and "true" switch the 1904 date system on; a missing attribute or any other
            // value leaves it off.
            info_.date1904 = value == "1" || value == "true";
        } else if (depth_ == 2 && name.local == "sheets") {
            in_sheets_ = true;
        } else if (depth_ == 3 && in_sheets_ && name.local == "sheet") {
            SheetEntry sheet;
            sheet.name = attributes.find("name").value_or("");
            // The id attribute is matched by namespace in either vocabulary, whatever prefix the
            // producer gave it.
            sheet.relationship_id = attributes.find("id", is_relationship_attr_ns).value_or("");
            info_.charge.add(sizeof(SheetEntry) + sheet.name.size() + sheet.relationship_id.size());
            info_.sheets.push_back(std::move(sheet));
        }
    }

    void end_element() override {
        // Closing any depth-2 element ends the sheets list; for other elements this is harmless,
        // since only sheets sets the flag.
        if (depth_ == 2) {
            in_sheets_ = false;
        }
        --depth_;
    }

    void characters(std::string_view /*text*/) override {}

    bool prerelease() const noexcept { return prerelease_; }

private:
    WorkbookInfo& info_;
    int depth_ = 0;
    bool in_sheets_ = false;
    bool prerelease_ = false;
};

}  // namespace

WorkbookInfo read_workbook_part(const ZipArchive& archive, std::uint64_t entry, std::string_view part_name,
                                MemoryBudget& budget) {
    WorkbookInfo info;
    info.charge = BudgetCharge(budget);
    WorkbookHandler handler(info);
    parse_part(archive, entry, part_name, handler);
    // Raised only after parsing, so the whole part is read first.
    if (handler.prerelease()) {
        throw with_context(
            Error(ErrorKind::unsupported,
                  "这是 Excel 2007 测试版（Beta）格式的工作簿，不是正式的 .xlsx，请先在 Excel 中另存为 .xlsx"),
            "part " + std::string(part_name));
    }
    return info;
}

}  // namespace workbook::xlsx

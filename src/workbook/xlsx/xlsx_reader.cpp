/*
 * Opens a zip package from memory or from a file and finds the chosen worksheet by way of the
 * package relationships, the content types, the workbook part and its relationships. On the way it
 * rejects OpenDocument, binary and non-spreadsheet packages with errors of distinct kinds.
 * find_worksheets does this whole walk and serves both entry points: sheet_names keeps only the
 * names, while read_sheet goes on to load shared strings and styles, builds a WorksheetContext and
 * passes the part to read_worksheet. Every part read draws on the request's one MemoryBudget.
 */
#include "workbook/xlsx/xlsx_reader.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "workbook/error.hpp"
#include "workbook/sheet_choice.hpp"
#include "workbook/xlsx/package/content_types.hpp"
#include "workbook/xlsx/package/part_name.hpp"
#include "workbook/xlsx/package/relationships.hpp"
#include "workbook/xlsx/package/workbook_part.hpp"
#include "workbook/xlsx/package/zip_archive.hpp"
#include "workbook/xlsx/part_route.hpp"
#include "workbook/xlsx/sheet/shared_strings.hpp"
#include "workbook/xlsx/sheet/styles.hpp"
#include "workbook/xlsx/sheet/worksheet_reader.hpp"

namespace workbook::xlsx {

namespace {

// Adds "part <name>" to the error's context, so the message names the part that failed.
Error with_part(Error error, std::string_view part) {
    return with_context(std::move(error), "part " + std::string(part));
}

// OpenDocument packages announce themselves in an uncompressed first entry.
void reject_opendocument(const ZipArchive& archive) {
    // A package without a mimetype entry is not taken for OpenDocument and is let through.
    const auto entry = archive.find("mimetype");
    if (!entry) {
        return;
    }
    // At most 128 bytes are read, and head is then shrunk to the count actually read, so a short
    // entry is compared only on its real bytes.
    std::string head(128, '\0');
    ZipEntryReader reader = archive.open_entry(*entry);
    head.resize(reader.read(head));
    constexpr std::string_view opendocument = "application/vnd.oasis.opendocument.";
    if (!head.starts_with(opendocument)) {
        return;
    }
    // The spreadsheet prefix is tested only after the general one has matched, so an .ods gets
    // unsupported and any other OpenDocument type gets not_workbook.
    if (head.starts_with("application/vnd.oasis.opendocument.spreadsheet")) {
        throw Error(ErrorKind::unsupported, "这是 OpenDocument 电子表格（.ods），请先用表格软件另存为 .xlsx");
    }
    throw Error(ErrorKind::not_workbook, "这是 OpenDocument 文档，不是电子表格");
}

// The package's main part, through the package relationships.
std::string find_workbook_part(const ZipArchive& archive, MemoryBudget& budget) {
    constexpr std::string_view package_rels = "_rels/.rels";
    const auto rels_entry = archive.find(package_rels);
    const Relationship* office_document = nullptr;
    std::optional<Relationships> relationships;
    if (rels_entry) {
        // The optional keeps the relationships alive for this whole function, because
        // office_document points into them.
        relationships = Relationships::read(archive, *rels_entry, package_rels, "", budget);
        office_document = relationships->find_type("officeDocument");
    }
    // This is reached when _rels/.rels is missing or has no officeDocument relationship. A
    // conventionally named workbook part then decides between a damaged package and a plain zip.
    if (office_document == nullptr) {
        if (archive.find("xl/workbook.xml") || archive.find("xl/workbook.bin")) {
            throw with_part(Error(ErrorKind::damaged, "工作簿包缺少指向工作簿的包关系"), package_rels);
        }
        throw Error(ErrorKind::not_workbook, "这是一个 zip 压缩包，但其中没有工作簿");
    }
    return office_document->target;
}

// A binary (.xlsb) workbook, or an Office document of another kind, is told apart by its content type.
void check_workbook_type(const ZipArchive& archive, const std::string& workbook_part, MemoryBudget& budget) {
    std::string_view type;
    std::optional<ContentTypes> types;
    if (const auto entry = archive.find("[Content_Types].xml")) {
        types = ContentTypes::read(archive, *entry, budget);
        type = types->of(workbook_part);
    }
    // With no content type known, the extension of the part name decides. Otherwise only the type
    // decides: a part named book.bin whose type lacks ".binary." is not rejected as binary.
    const bool binary = type.empty() ? workbook_part.ends_with(".bin") : type.find(".binary.") != std::string::npos;
    if (binary) {
        throw Error(ErrorKind::unsupported, "这是二进制工作簿（.xlsb），请先在 Excel 中另存为 .xlsx");
    }
    // An empty type passes, so a package with no [Content_Types].xml, or with no type for the
    // workbook part, is still read.
    if (!type.empty() && type.find("spreadsheetml") == std::string::npos &&
        type.find("ms-excel") == std::string::npos) {
        throw with_context(Error(ErrorKind::not_workbook, "这是其他类型的 Office 文档，不是工作簿"),
                           "content type " + std::string(type));
    }
}

// The workbook's worksheets in tab order, with what reading one of them needs.
struct Worksheets {
    std::string workbook_part;
    WorkbookInfo workbook;
    Relationships relationships;
    std::vector<std::string> names;
    std::vector<std::string> targets;
};

Worksheets find_worksheets(const ZipArchive& archive, MemoryBudget& budget) {
    reject_opendocument(archive);
    std::string workbook_part = find_workbook_part(archive, budget);
    check_workbook_type(archive, workbook_part, budget);

    const auto workbook_entry = archive.find(workbook_part);
    if (!workbook_entry) {
        throw with_part(Error(ErrorKind::damaged, "找不到工作簿部件"), workbook_part);
    }
    WorkbookInfo workbook = read_workbook_part(archive, *workbook_entry, workbook_part, budget);
    if (!workbook.spreadsheet) {
        throw with_part(Error(ErrorKind::damaged, "工作簿部件不是电子表格的工作簿"), workbook_part);
    }

    // The workbook's own relationships map each sheet's relationship id to its part, so without
    // them no sheet can be found.
    const std::string rels_part = relationships_part_of(workbook_part);
    const auto rels_entry = archive.find(rels_part);
    if (!rels_entry) {
        throw with_part(Error(ErrorKind::damaged, "找不到工作簿的关系部件"), rels_part);
    }
    Relationships relationships = Relationships::read(archive, *rels_entry, rels_part, workbook_part, budget);

    // Chart, dialog and macro sheets have relationships of their own types and are passed over.
    std::vector<std::string> names;
    std::vector<std::string> targets;
    // A sheet whose id has no relationship, or whose relationship is external or of another type,
    // is skipped rather than rejected. names and targets are filled together, so they stay
    // index-aligned in tab order, and choose_sheet's index addresses both.
    for (const SheetEntry& sheet : workbook.sheets) {
        const Relationship* relationship = relationships.find_id(sheet.relationship_id);
        if (relationship != nullptr && !relationship->external && relationship->has_type("worksheet")) {
            names.push_back(sheet.name);
            targets.push_back(relationship->target);
        }
    }
    if (targets.empty()) {
        throw with_part(
            with_context(Error(ErrorKind::damaged, "工作簿中没有普通工作表，只有图表等其他类型的表"), "no worksheet"),
            workbook_part);
    }
    return {std::move(workbook_part), std::move(workbook), std::move(relationships), std::move(names),
            std::move(targets)};
}

void read_package(const ZipArchive& archive, const SheetRequest& request, TableBuilder& table) {
    MemoryBudget& budget = request.budget;
    const Worksheets worksheets = find_worksheets(archive, budget);
    const WorkbookInfo& workbook = worksheets.workbook;
    const Relationships& relationships = worksheets.relationships;
    const std::size_t chosen = choose_sheet(worksheets.names, request.sheet);
    const std::string& target = worksheets.targets[chosen];
    const auto sheet_entry = archive.find(target);
    if (!sheet_entry) {
        throw with_part(Error(ErrorKind::damaged, "找不到工作表“" + worksheets.names[chosen] + "”的部件"), target);
    }

    const PartRoute route = route_for(request.path, request.paths);
    SharedStrings strings;
    // Shared strings and styles are optional: a missing relationship or a missing entry leaves
    // them default-constructed.
    if (const Relationship* part = relationships.find_type("sharedStrings")) {
        if (const auto entry = archive.find(part->target)) {
            strings = SharedStrings::read(archive, *entry, part->target, budget, route);
        }
    }
    CellStyles styles;
    if (const Relationship* part = relationships.find_type("styles")) {
        if (const auto entry = archive.find(part->target)) {
            styles = CellStyles::read(archive, *entry, part->target, budget);
        }
    }

    const WorksheetContext context{strings, styles, workbook.date1904, request.progress};
    // Progress is sized by the entry's declared size. progress may be null, and the context
    // carries it as given.
    if (request.progress != nullptr) {
        request.progress->begin(archive.declared_size(*sheet_entry));
    }
    read_worksheet(archive, *sheet_entry, target, context, table, budget, route, request.stream);
}

ZipArchive open_archive(const Source& source) {
    return source.in_memory() ? ZipArchive::open_memory(source.bytes()) : ZipArchive::open_file(source.path());
}

}  // namespace

// Reads only as far as the workbook's relationships, so no worksheet, shared strings or styles
// part is opened.
std::vector<std::string> sheet_names(const Source& source, MemoryBudget& budget) {
    const ZipArchive archive = open_archive(source);
    return find_worksheets(archive, budget).names;
}

// The archive stays open for the whole read, and every part read uses it.
void read_sheet(const Source& source, const SheetRequest& request, TableBuilder& table) {
    const ZipArchive archive = open_archive(source);
    read_package(archive, request, table);
}

}  // namespace workbook::xlsx

/*
 * Turns the builder's XML parts into an .xlsx zip held in memory, using libzip. all_parts merges
 * the default package parts with the parts set through part and its wrappers, leaving out any
 * default that was set or removed. bytes then renames the entries, appends the extra entries and
 * zips them all. Duplicate entry names go in under placeholders and are patched back into the
 * finished bytes. part and remove share parts_ and removed_: setting a part cancels its removal,
 * and removing it drops the set content. write stores what bytes returns.
 */
#include "support/xlsx_builder.hpp"

#include <zip.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>

namespace test_support {

namespace {

// Every part built in this file starts with this line and a line feed.
constexpr std::string_view declaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";

std::string xml_declaration_line() {
    return std::string(declaration) + "\n";
}

// All four overrides are listed even when sharedStrings.xml or styles.xml is absent from the
// package.
std::string content_types() {
    return xml_declaration_line() +
           R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
           R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
           R"(<Default Extension="xml" ContentType="application/xml"/>)"
           R"(<Override PartName="/xl/workbook.xml" )"
           R"(ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
           R"(<Override PartName="/xl/worksheets/sheet1.xml" )"
           R"(ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
           R"(<Override PartName="/xl/sharedStrings.xml" )"
           R"(ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>)"
           R"(<Override PartName="/xl/styles.xml" )"
           R"(ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)"
           "</Types>";
}

std::string package_relationships() {
    return xml_declaration_line() +
           R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
           R"(<Relationship Id="rId1" )"
           R"(Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" )"
           R"(Target="xl/workbook.xml"/></Relationships>)";
}

// Only this default part reads date1904_, so the flag has no effect once xl/workbook.xml is set
// through part.
std::string workbook_part(bool date1904) {
    return xml_declaration_line() + "<workbook xmlns=\"" + std::string(xlsx_main_ns) + "\" xmlns:r=\"" +
           std::string(xlsx_relationships_ns) + "\">" + (date1904 ? R"(<workbookPr date1904="1"/>)" : "<workbookPr/>") +
           R"(<sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets></workbook>)";
}

std::string relationship(std::string_view id, std::string_view type, std::string_view target) {
    return "<Relationship Id=\"" + std::string(id) +
           "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" + std::string(type) +
           "\" Target=\"" + std::string(target) + "\"/>";
}

std::string worksheet(std::string_view rows) {
    return xml_declaration_line() + "<worksheet xmlns=\"" + std::string(xlsx_main_ns) + "\"><sheetData>" +
           std::string(rows) + "</sheetData></worksheet>";
}

}  // namespace

// With defaults_ false, all_parts returns parts_ alone, so the zip holds nothing the test did not
// set.
XlsxBuilder XlsxBuilder::bare() {
    XlsxBuilder builder;
    builder.defaults_ = false;
    return builder;
}

// Goes through part, so it replaces the default empty worksheet and any earlier sheet_data.
XlsxBuilder& XlsxBuilder::sheet_data(std::string_view rows) {
    return part("xl/worksheets/sheet1.xml", worksheet(rows));
}

XlsxBuilder& XlsxBuilder::shared_strings(std::string_view items) {
    return part("xl/sharedStrings.xml", xml_declaration_line() + "<sst xmlns=\"" + std::string(xlsx_main_ns) + "\">" +
                                            std::string(items) + "</sst>");
}

XlsxBuilder& XlsxBuilder::styles(std::string_view content) {
    return part("xl/styles.xml", xml_declaration_line() + "<styleSheet xmlns=\"" + std::string(xlsx_main_ns) + "\">" +
                                     std::string(content) + "</styleSheet>");
}

// The xf at index i gets format_ids[i], so {0, 5} gives count="2" and two xf elements. numFmts is
// written only when there are custom codes. The result replaces all of styles.xml, so a later
// styles call discards it.
XlsxBuilder& XlsxBuilder::cell_formats(const std::vector<int>& format_ids,
                                       const std::vector<std::pair<int, std::string>>& custom_formats) {
    std::string content;
    if (!custom_formats.empty()) {
        content += "<numFmts count=\"" + std::to_string(custom_formats.size()) + "\">";
        for (const auto& [id, code] : custom_formats) {
            content += "<numFmt numFmtId=\"" + std::to_string(id) + "\" formatCode=\"" + code + "\"/>";
        }
        content += "</numFmts>";
    }
    content += "<cellXfs count=\"" + std::to_string(format_ids.size()) + "\">";
    for (const int id : format_ids) {
        content += "<xf numFmtId=\"" + std::to_string(id) + R"(" fontId="0" fillId="0" borderId="0" xfId="0"/>)";
    }
    content += "</cellXfs>";
    return styles(content);
}

XlsxBuilder& XlsxBuilder::date1904(bool on) {
    date1904_ = on;
    return *this;
}

// Taking the name out of removed_ lets a part set after remove appear again. An existing part is
// overwritten in place, so it keeps its first position in the zip.
XlsxBuilder& XlsxBuilder::part(std::string name, std::string content) {
    std::erase(removed_, name);
    for (auto& [existing, text] : parts_) {
        if (existing == name) {
            text = std::move(content);
            return *this;
        }
    }
    parts_.emplace_back(std::move(name), std::move(content));
    return *this;
}

// The name is recorded even if no part was set, so add_default also skips the default of that
// name. Extra entries are not affected.
XlsxBuilder& XlsxBuilder::remove(std::string_view name) {
    std::erase_if(parts_, [name](const auto& item) { return item.first == name; });
    removed_.emplace_back(name);
    return *this;
}

// bytes applies this to the parts only; extra entries keep their names.
XlsxBuilder& XlsxBuilder::entry_names(std::function<std::string(std::string_view)> rename) {
    rename_ = std::move(rename);
    return *this;
}

// These bypass parts_, so has, remove and the renaming never see them, and their names may repeat.
XlsxBuilder& XlsxBuilder::extra_entry(std::string name, std::string content) {
    extra_entries_.emplace_back(std::move(name), std::move(content));
    return *this;
}

bool XlsxBuilder::has(std::string_view name) const {
    return std::ranges::any_of(parts_, [name](const auto& item) { return item.first == name; });
}

// Defaults come first, in a fixed order, and the set parts follow in the order they were first
// set.
std::vector<std::pair<std::string, std::string>> XlsxBuilder::all_parts() const {
    std::vector<std::pair<std::string, std::string>> parts;
    const auto add_default = [&](const std::string& name, const std::string& content) {
        if (!has(name) && std::ranges::find(removed_, name) == removed_.end()) {
            parts.emplace_back(name, content);
        }
    };
    if (defaults_) {
        // The relationship ids are fixed. This text is used only when xl/_rels/workbook.xml.rels
        // was not set.
        std::string rels = xml_declaration_line() +
                           R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)" +
                           relationship("rId1", "worksheet", "worksheets/sheet1.xml");
        // has looks at parts_ only, so these relationships appear just when the part was set
        // explicitly.
        if (has("xl/sharedStrings.xml")) {
            rels += relationship("rId2", "sharedStrings", "sharedStrings.xml");
        }
        if (has("xl/styles.xml")) {
            rels += relationship("rId3", "styles", "styles.xml");
        }
        rels += "</Relationships>";

        add_default("[Content_Types].xml", content_types());
        add_default("_rels/.rels", package_relationships());
        add_default("xl/workbook.xml", workbook_part(date1904_));
        add_default("xl/_rels/workbook.xml.rels", rels);
        add_default("xl/worksheets/sheet1.xml", worksheet(""));
    }
    parts.insert(parts.end(), parts_.begin(), parts_.end());
    return parts;
}

// Renaming happens before the duplicate check, so a rename that maps two parts to one name is
// handled like any other duplicate.
std::string XlsxBuilder::bytes() const {
    std::vector<std::pair<std::string, std::string>> parts = all_parts();
    if (rename_) {
        for (auto& [name, content] : parts) {
            name = rename_(name);
        }
    }
    parts.insert(parts.end(), extra_entries_.begin(), extra_entries_.end());

    // libzip will not write two entries of one name: a second one goes in under a
    // placeholder of the same length, and the name is put back in the finished bytes.
    std::vector<std::string> used;
    std::vector<std::pair<std::string, std::string>> placeholders;  // placeholder, name
    for (auto& [name, content] : parts) {
        if (std::ranges::find(used, name) == used.end()) {
            used.push_back(name);
            continue;
        }
        // The placeholder is the duplicate's index, left-padded with '~' to the name's length. For
        // a second "xl/workbook.xml" (15 characters), it is fourteen '~' followed by "0". Keeping
        // the length the same means the patched bytes keep every offset and length field valid.
        std::string placeholder = std::to_string(placeholders.size());
        if (placeholder.size() > name.size()) {
            throw std::runtime_error("name too short to be written twice: " + name);
        }
        placeholder.insert(0, name.size() - placeholder.size(), '~');
        placeholders.emplace_back(placeholder, name);
        name = placeholder;
    }

    zip_error_t error;
    zip_error_init(&error);
    // The buffer source starts empty. zip_source_keep stops zip_close from freeing it, so the
    // written archive can be read back from it.
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (buffer == nullptr) {
        throw std::runtime_error("zip_source_buffer_create failed");
    }
    zip_source_keep(buffer);  // read the finished archive back after zip_close
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (archive == nullptr) {
        zip_source_free(buffer);
        throw std::runtime_error("zip_open_from_source failed");
    }
    for (const auto& [name, content] : parts) {
        // libzip reads this buffer at zip_close and does not free it (freep 0), so parts must stay
        // alive until the archive is closed. It does, being local to this call.
        zip_source_t* data = zip_source_buffer(archive, content.data(), content.size(), 0);
        const zip_int64_t index =
            data == nullptr ? -1 : zip_file_add(archive, name.c_str(), data, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            // A source that zip_file_add did not take is still ours to free.
            zip_source_free(data);
            zip_discard(archive);
            zip_source_free(buffer);
            throw std::runtime_error("zip_file_add failed for " + name);
        }
        // OpenDocument wants its mimetype stored; deflate everything else as Excel does.
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                 name == "mimetype" ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    }
    // The archive is still open when zip_close fails, so it is discarded before the buffer is
    // freed.
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        zip_source_free(buffer);
        throw std::runtime_error("zip_close failed");
    }

    std::string bytes;
    zip_stat_t stat;
    // After zip_close the buffer holds the archive, but it must be opened before it can be read;
    // stat gives the size to allocate.
    if (zip_source_stat(buffer, &stat) != 0 || zip_source_open(buffer) != 0) {
        zip_source_free(buffer);
        throw std::runtime_error("reading the built zip failed");
    }
    bytes.resize(stat.size);
    const zip_int64_t count = zip_source_read(buffer, bytes.data(), bytes.size());
    zip_source_close(buffer);
    zip_source_free(buffer);
    if (count != static_cast<zip_int64_t>(bytes.size())) {
        throw std::runtime_error("reading the built zip failed");
    }
    // Each search resumes where the last replacement was made. A count other than two means the
    // placeholder also occurred in data or was missing from a header.
    for (const auto& [placeholder, name] : placeholders) {
        int found = 0;  // the local header and the central directory
        for (std::size_t at = bytes.find(placeholder); at != std::string::npos; at = bytes.find(placeholder, at)) {
            bytes.replace(at, name.size(), name);
            ++found;
        }
        if (found != 2) {
            throw std::runtime_error("the placeholder of " + name + " was not found where expected");
        }
    }
    return bytes;
}

// The bytes are built before the file is opened, so a build failure leaves no file behind.
void XlsxBuilder::write(const std::filesystem::path& path) const {
    const std::string content = bytes();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out.flush()) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

}  // namespace test_support

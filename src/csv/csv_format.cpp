/*
 * append_field quotes a field when the rule asks for it. append_record lays a row's sparse cells
 * out by column and fills the gaps with delimiters.
 */
#include "csv/csv_format.hpp"

namespace csv {

bool needs_quotes(std::string_view field) noexcept {
    return comma_rule.needs_quotes(field);
}

void append_field(std::string& out, std::string_view field, const FieldRule& rule) {
    if (!rule.needs_quotes(field)) {
        out.append(field);
        return;
    }
    out.push_back('"');
    // For example, a"b becomes "a""b": the text through each quote is copied, then a second quote.
    for (std::size_t quote = field.find('"'); quote != std::string_view::npos; quote = field.find('"')) {
        out.append(field.substr(0, quote + 1));
        out.push_back('"');
        field.remove_prefix(quote + 1);
    }
    out.append(field);
    out.push_back('"');
}

void append_record(std::string& out, std::span<const workbook::CellRef> cells, std::uint32_t column_count,
                   const FieldRule& rule) {
    if (column_count == 1 && cells.empty()) {
        out.append("\"\"\r\n");
        return;
    }
    const char delimiter = rule.delimiter();
    const bool trusts_plain = rule.trusts_plain();
    // Field k follows k delimiters.
    std::uint32_t delimiters_written = 0;
    for (const auto& cell : cells) {
        // Cells at columns 0 and 3 give the first text, three delimiters, then the second text.
        out.append(cell.column - delimiters_written, delimiter);
        delimiters_written = cell.column;
        if (cell.plain && trusts_plain) {
            out.append(cell.text);
        } else {
            append_field(out, cell.text, rule);
        }
    }
    // With 5 columns and the last cell at column 2, two more delimiters end the record.
    if (delimiters_written + 1 < column_count) {
        out.append(column_count - 1 - delimiters_written, delimiter);
    }
    out.append("\r\n");
}

}  // namespace csv

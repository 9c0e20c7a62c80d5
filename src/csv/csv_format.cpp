#include "csv/csv_format.hpp"

#include <array>
#include <cstdint>

namespace csv {

namespace {

constexpr std::array<std::uint8_t, 256> make_specials() {
    std::array<std::uint8_t, 256> table{};
    table[static_cast<unsigned char>(',')] = 1;
    table[static_cast<unsigned char>('"')] = 1;
    table[static_cast<unsigned char>('\r')] = 1;
    table[static_cast<unsigned char>('\n')] = 1;
    return table;
}

constexpr std::array<std::uint8_t, 256> specials = make_specials();

}  // namespace

bool needs_quotes(std::string_view field) noexcept {
    // One table look-up per byte; a loop that may leave early is not vectorised
    // into something slower than itself.
    for (const char c : field) {
        if (specials[static_cast<unsigned char>(c)] != 0) {
            return true;
        }
    }
    return false;
}

void append_field(std::string& out, std::string_view field) {
    if (!needs_quotes(field)) {
        out.append(field);
        return;
    }
    out.push_back('"');
    for (std::size_t quote = field.find('"'); quote != std::string_view::npos; quote = field.find('"')) {
        out.append(field.substr(0, quote + 1));
        out.push_back('"');
        field.remove_prefix(quote + 1);
    }
    out.append(field);
    out.push_back('"');
}

void append_record(std::string& out, std::span<const workbook::CellRef> cells, std::uint32_t column_count) {
    if (column_count == 1 && cells.empty()) {
        out.append("\"\"\r\n");
        return;
    }
    // Field k follows k commas.
    std::uint32_t commas = 0;
    for (const auto& cell : cells) {
        out.append(cell.column - commas, ',');
        commas = cell.column;
        if (cell.plain) {
            out.append(cell.text);
        } else {
            append_field(out, cell.text);
        }
    }
    if (commas + 1 < column_count) {
        out.append(column_count - 1 - commas, ',');
    }
    out.append("\r\n");
}

}  // namespace csv

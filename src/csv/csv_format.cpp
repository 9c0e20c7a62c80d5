#include "csv/csv_format.hpp"

#include <cstring>

namespace csv {

namespace {

constexpr std::uint64_t ones = 0x0101010101010101ULL;
constexpr std::uint64_t highs = 0x8080808080808080ULL;

// Not zero when one of the eight bytes of `word` is `byte`.
constexpr std::uint64_t has_byte(std::uint64_t word, unsigned char byte) noexcept {
    const std::uint64_t x = word ^ (ones * byte);
    return (x - ones) & ~x & highs;
}

bool is_special(char c) noexcept {
    return c == ',' || c == '"' || c == '\r' || c == '\n';
}

}  // namespace

bool needs_quotes(std::string_view field) noexcept {
    // Eight bytes at a time: the fields are many and most need no quotes.
    const char* p = field.data();
    const char* end = p + field.size();
    for (; end - p >= 8; p += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, p, sizeof word);
        if ((has_byte(word, ',') | has_byte(word, '"') | has_byte(word, '\r') | has_byte(word, '\n')) != 0) {
            return true;
        }
    }
    for (; p < end; ++p) {
        if (is_special(*p)) {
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
        append_field(out, cell.text);
    }
    if (commas + 1 < column_count) {
        out.append(column_count - 1 - commas, ',');
    }
    out.append("\r\n");
}

}  // namespace csv

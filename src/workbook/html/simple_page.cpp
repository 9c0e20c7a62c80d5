#include "workbook/html/simple_page.hpp"

#include <cstdint>

#include "workbook/error.hpp"
#include "workbook/html/simple_tree.hpp"

namespace workbook::html {

namespace {

// Whether the parser keeps the character as it is: it replaces NUL, the other
// controls but tab, line feed, form feed and carriage return, and the noncharacters.
bool kept_by_parser(std::uint32_t c) {
    if (c < 0x20) {
        return c == '\t' || c == '\n' || c == '\f' || c == '\r';
    }
    return !(c >= 0x7F && c <= 0x9F) && !(c >= 0xFDD0 && c <= 0xFDEF) && (c & 0xFFFEU) != 0xFFFEU;
}

// Where the page stops being UTF-8 that the parser keeps as it is, or nothing.
std::optional<std::size_t> first_unusual_byte(std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t at = 0;
    while (at < size) {
        const unsigned char c = bytes[at];
        if (c >= 0x20 && c < 0x7F) {
            ++at;
            continue;
        }
        std::size_t length = 1;
        std::uint32_t min = 0;
        std::uint32_t value = c;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            min = 0x80;
            value = c & 0x1FU;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            min = 0x800;
            value = c & 0x0FU;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            min = 0x10000;
            value = c & 0x07U;
        } else if (c >= 0x80) {
            return at;
        }
        if (at + length > size) {
            return at;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const unsigned char next = bytes[at + k];
            if ((next & 0xC0U) != 0x80U) {
                return at;
            }
            value = (value << 6U) | (next & 0x3FU);
        }
        if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF) || !kept_by_parser(value)) {
            return at;
        }
        at += length;
    }
    return std::nullopt;
}

}  // namespace

std::optional<LeftPage> walk_simple_page(std::string_view utf8, MemoryBudget& budget, DocumentVisitor& visitor) {
    if (const auto unusual = first_unusual_byte(utf8)) {
        return LeftPage{"a character the parser replaces (NUL, a control, a noncharacter, not UTF-8)", *unusual};
    }
    try {
        SimpleTree(nullptr, budget).run(utf8);
    } catch (LeftPage& left) {
        return std::move(left);
    }
    try {
        SimpleTree(&visitor, budget).run(utf8);
    } catch (const LeftPage& left) {
        // The same tokens and steps as the dry run: this cannot happen.
        throw with_context(Error(ErrorKind::unexpected, "网页的快速读取前后不一"), left.reason);
    }
    return std::nullopt;
}

}  // namespace workbook::html

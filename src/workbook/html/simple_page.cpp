#include "workbook/html/simple_page.hpp"

#include "workbook/error.hpp"
#include "workbook/html/simple_tree.hpp"

namespace workbook::html {

namespace {

// Where the bytes stop being valid UTF-8 without NUL (which the parser replaces), or nothing.
std::optional<std::size_t> first_unusual_byte(std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t at = 0;
    while (at < size) {
        const unsigned char c = bytes[at];
        if (c >= 0x01 && c < 0x80) {
            ++at;
            continue;
        }
        std::size_t length = 0;
        std::uint32_t min = 0;
        std::uint32_t value = 0;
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
        } else {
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
        if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
            return at;
        }
        at += length;
    }
    return std::nullopt;
}

}  // namespace

std::optional<LeftPage> walk_simple_page(std::string_view utf8, MemoryBudget& budget, DocumentVisitor& visitor) {
    if (const auto unusual = first_unusual_byte(utf8)) {
        return LeftPage{"NUL or bytes that are not UTF-8", *unusual};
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

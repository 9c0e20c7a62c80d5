/*
 * Decodes OOXML "_xHHHH_" escapes in cell text into UTF-8. escape_at recognises one escape at the
 * start of a view, and append_unescaped walks the text from underscore to underscore. It copies
 * the plain stretches between escapes unchanged and joins a high surrogate with an immediately
 * following low one.
 */
#include "workbook/xlsx/sheet/text_escape.hpp"

#include "workbook/cell_text.hpp"

namespace workbook::xlsx {

namespace {

constexpr std::size_t escape_length = 7;  // _xHHHH_

// The code unit of an escape at the start of `text`, or -1. Only a lower-case
// x starts one: spreadsheet programs store the text "_X000D_" as it is.
int escape_at(std::string_view text) noexcept {
    // Lengths are checked first, so indexing up to text[6] stays in range. For example "_x000D_"
    // yields 0x0D.
    if (text.size() < escape_length || text[0] != '_' || text[1] != 'x' || text[6] != '_') {
        return -1;
    }
    int unit = 0;
    for (std::size_t i = 2; i < 6; ++i) {
        const int digit = hex_digit(text[i]);
        if (digit < 0) {
            return -1;
        }
        unit = unit * 16 + digit;
    }
    return unit;
}

bool is_high_surrogate(int unit) noexcept {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool is_low_surrogate(int unit) noexcept {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

void append_unescaped(std::string& out, std::string_view text) {
    std::size_t done = 0;
    std::size_t at = text.find('_');
    while (at != std::string_view::npos) {
        const int unit = escape_at(text.substr(at));
        if (unit < 0) {
            // A non-escape underscore is kept as text. The search resumes one byte on, so
            // "__x0041_" still finds the escape at the second underscore.
            at = text.find('_', at + 1);
            continue;
        }
        out.append(text.substr(done, at - done));
        std::size_t next = at + escape_length;
        auto code_point = static_cast<char32_t>(unit);
        if (is_high_surrogate(unit)) {
            const int low = next < text.size() ? escape_at(text.substr(next)) : -1;
            if (is_low_surrogate(low)) {
                // For example "_xD83D__xDE00_": 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and both
                // escapes are consumed.
                code_point =
                    0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10U) + (static_cast<char32_t>(low) - 0xDC00);
                next += escape_length;
            }
        }
        append_code_point(out, code_point);
        done = next;
        at = text.find('_', next);
    }
    // This copies whatever follows the last escape, or the whole text when there was none.
    out.append(text.substr(done));
}

int hex_digit(char c) noexcept {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace workbook::xlsx

// The one rule between the fast readings of an XML document (an .xlsx part read
// by the scanner in one piece or on slices; an XML spreadsheet read with its
// prefixes resolved by the handler) and the XML parser with namespaces, the
// reference: whatever a fast reading leaves or fails at, the document is read
// again in one piece by the reference, which says what is wrong. Only the
// budget's verdict (Error too_large) and a failed allocation stand.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace workbook::xml {

// Why a fast reading left a part to the XML parser.
enum class LeftReason : std::uint8_t {
    prolog,      // a byte order mark, XML declaration or encoding that it does not read
    markup,      // a comment, CDATA, DOCTYPE or processing instruction
    name,        // no name where one must stand, or a name beyond ASCII
    namespaces,  // a namespace declared below the root, an unusual or undeclared prefix
    attribute,   // attributes malformed, run together, repeated or very many
    text,        // a control character, broken UTF-8, a reference it does not read, "]]>"
    structure,   // no spreadsheet root, end tags that do not match, markup in a cell's text, deep nesting
    truncated,   // the part ends inside a tag, or before its root closes
    large,       // a token larger than the scanner's buffer
    slice,       // a slice that does not start or end between two rows (or items)
    error,       // an error of the part (a damaged cell, a broken entry) that the XML parser reports
};

std::string_view reason_name(LeftReason reason) noexcept;

inline constexpr std::uint64_t unknown_offset = ~std::uint64_t{0};

// Thrown by a fast reading at what it leaves to the XML parser; the tokenizer
// sets the offset (in the part's inflated bytes, or the slice's) of the token
// where it stopped.
struct LeftToParser {
    LeftReason reason = LeftReason::structure;
    std::uint64_t offset = unknown_offset;
};

// What a fast reading that gave up left behind: why and where, in words for a
// developer ("comment at byte 120"). Empty when it did not give up.
struct HandOver {
    std::string why;
    bool error = false;  // an error of the document (a damaged cell), not something left unread

    bool empty() const noexcept { return why.empty(); }
};

// Whether `failure`, thrown by a fast reading, means reading the part again in
// one piece; if so, `hand_over` (when given) says why.
bool read_again_in_one_piece(const std::exception_ptr& failure, HandOver* hand_over = nullptr);

// Runs a fast reading (a callable that returns false when the part is to be
// read again): its result, or false when it failed in a way that means reading
// again. Throws what stands.
template <typename Reading>
bool or_read_again(Reading&& reading, HandOver* hand_over = nullptr) {
    try {
        return reading();
    } catch (...) {
        if (!read_again_in_one_piece(std::current_exception(), hand_over)) {
            throw;
        }
        return false;
    }
}

}  // namespace workbook::xml

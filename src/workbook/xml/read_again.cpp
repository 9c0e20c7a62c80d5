/*
 * Turns the exception thrown by a fast reading into a decision: read the part again with the XML
 * parser, or let the exception stand. LeftToParser, and any Error except too_large, mean reading
 * again and fill the optional HandOver with a developer message. too_large and every other
 * exception, a failed allocation included, stand.
 */
#include "workbook/xml/read_again.hpp"

#include "workbook/error.hpp"

namespace workbook::xml {

std::string_view reason_name(LeftReason reason) noexcept {
    switch (reason) {
    case LeftReason::prolog: return "prolog";
    case LeftReason::markup: return "comment, CDATA, DOCTYPE or processing instruction";
    case LeftReason::name: return "name";
    case LeftReason::namespaces: return "namespaces";
    case LeftReason::attribute: return "attributes";
    case LeftReason::text: return "text";
    case LeftReason::structure: return "structure";
    case LeftReason::truncated: return "part ends early";
    case LeftReason::large: return "large token";
    case LeftReason::slice: return "slice cut";
    case LeftReason::error: return "error";
    }
    // Reached only for a value outside the enumerators, since each of them returns above.
    return "unknown";
}

bool read_again_in_one_piece(const std::exception_ptr& failure, HandOver* hand_over) {
    try {
        std::rethrow_exception(failure);
    } catch (const LeftToParser& left) {
        if (hand_over != nullptr) {
            hand_over->why = std::string(reason_name(left.reason));
            if (left.offset != unknown_offset) {
                // For example, a comment met at offset 120 gives "comment, CDATA, DOCTYPE or
                // processing instruction at byte 120".
                hand_over->why += " at byte " + std::to_string(left.offset);
            }
        }
        return true;
    } catch (const Error& error) {
        // A damaged cell or a broken entry: the XML parser's reading reports it, with its position and the part.
        if (error.kind() == ErrorKind::too_large) {
            return false;
        }
        if (hand_over != nullptr) {
            hand_over->error = true;
            hand_over->why = "error: " + error.cause();
            if (!error.trace().empty()) {
                // Only the first entry of the error's trace is added.
                hand_over->why += " (" + error.trace().front() + ")";
            }
        }
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace workbook::xml

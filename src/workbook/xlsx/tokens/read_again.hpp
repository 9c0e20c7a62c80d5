// The one rule between the fast readings of a part (the scanner in one piece,
// the scanner on slices) and the XML parser: whatever a fast reading leaves or
// fails at, the part is read again in one piece by the XML parser, which is the
// reference and says what is wrong, with the part's name. Only the budget's
// verdict (Error too_large) and a failed allocation stand.
#pragma once

#include <exception>

namespace workbook::xlsx {

// Thrown by a fast reading at what it leaves to the XML parser.
struct LeftToParser {};

// Whether `failure`, thrown by a fast reading, means reading the part again in one piece.
bool read_again_in_one_piece(const std::exception_ptr& failure);

// Runs a fast reading (a callable that returns false when the part is to be
// read again): its result, or false when it failed in a way that means reading
// again. Throws what stands.
template <typename Reading>
bool or_read_again(Reading&& reading) {
    try {
        return reading();
    } catch (...) {
        if (!read_again_in_one_piece(std::current_exception())) {
            throw;
        }
        return false;
    }
}

}  // namespace workbook::xlsx

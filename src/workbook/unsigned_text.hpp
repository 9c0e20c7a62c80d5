// An unsigned integer written as decimal digits: the one parser of the readers'
// indexes, numbers and ids and of the command line's counts.
#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <string_view>

namespace workbook {

// The value of `text` when it is digits alone (no sign, no space) that fit in T;
// nothing otherwise.
template <typename T>
constexpr std::optional<T> parse_unsigned(std::string_view text) noexcept {
    static_assert(std::numeric_limits<T>::is_integer);
    if (text.empty()) {
        return std::nullopt;
    }
    // Up to digits10 digits always fit: no check per digit for the usual short numbers.
    const bool always_fits = text.size() <= static_cast<std::size_t>(std::numeric_limits<T>::digits10);
    constexpr T most = std::numeric_limits<T>::max();
    T value = 0;
    for (const char c : text) {
        const auto digit = static_cast<unsigned>(c - '0');
        if (digit >= 10U || (!always_fits && value > (most - static_cast<T>(digit)) / 10)) {
            return std::nullopt;
        }
        value = static_cast<T>(value * 10 + static_cast<T>(digit));
    }
    return value;
}

}  // namespace workbook

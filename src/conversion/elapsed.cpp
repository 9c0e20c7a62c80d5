#include <array>
#include <charconv>
#include <cmath>
#include <string>

#include "conversion/job.hpp"

namespace conversion {

std::string elapsed_text(double seconds) {
    // A monotonic clock never goes back, so anything below zero or not finite is noise.
    if (!std::isfinite(seconds) || !(seconds > 0)) {
        seconds = 0;
    }
    // Room for the largest double written out in full, its point and two decimals.
    std::array<char, 400> buffer{};
    char* const first = buffer.data();
    char* const last = buffer.data() + buffer.size();

    // Fixed notation with a precision rounds the exact binary value, an exact half to even.
    auto rounded = std::to_chars(first, last, seconds, std::chars_format::fixed, 2);
    double value = 0;
    std::from_chars(first, rounded.ptr, value);

    // The shortest text that reads back as the rounded value, never with an exponent.
    const auto shortest = std::to_chars(first, last, value, std::chars_format::fixed);
    std::string text(first, shortest.ptr);
    if (text.find('.') == std::string::npos) {
        text += ".0";
    }
    return text;
}

}  // namespace conversion

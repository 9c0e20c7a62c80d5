// When a CSV field needs quotes: it holds the delimiter, a double quote or a line
// break (CR or LF, each alone too). The one place where the rule is written; the
// readers use it too, to mark the texts that need no look when they are written.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace csv {

// The delimiters that the program accepts.
inline constexpr std::string_view delimiters = ",;|\t";

// The quoting rule for one delimiter, the one place where it is written.
class FieldRule {
public:
    explicit constexpr FieldRule(char delimiter = ',') : delimiter_(delimiter) {
        specials_[static_cast<unsigned char>(delimiter)] = 1;
        specials_[static_cast<unsigned char>('"')] = 1;
        specials_[static_cast<unsigned char>('\r')] = 1;
        specials_[static_cast<unsigned char>('\n')] = 1;
    }

    char delimiter() const noexcept { return delimiter_; }

    bool needs_quotes(std::string_view field) const noexcept {
        // One table look-up per byte; a loop that may leave early is not vectorised
        // into something slower than itself.
        for (const char c : field) {
            if (specials_[static_cast<unsigned char>(c)] != 0) {
                return true;
            }
        }
        return false;
    }

    // Whether a cell that its reader marked plain (no comma, quote or line break)
    // needs no look here either.
    bool trusts_plain() const noexcept { return delimiter_ == ','; }

private:
    char delimiter_;
    std::array<std::uint8_t, 256> specials_{};
};

// The comma's rule, the file's default.
inline constexpr FieldRule comma_rule{','};

// Whether `text` is a comma-separated field as it stands (no comma, double quote or line break).
inline bool is_plain(std::string_view text) noexcept {
    return !comma_rule.needs_quotes(text);
}

}  // namespace csv

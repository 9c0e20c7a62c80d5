/*
 * Sorts number format codes into date, time, date-time, elapsed or general by scanning only the
 * first section for date and time letters, skipping quoted text, escapes, brackets and "General".
 * Tokens are kept in order, so that an ambiguous "m" can be judged by its neighbours.
 * NumberFormats keeps the class of each code a workbook defines and falls back to a fixed table of
 * builtin ids for the rest.
 */
#include "workbook/number_format.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

#include "workbook/utf8.hpp"

namespace workbook {
namespace {

enum class Token { year, day, month_or_minute, hour, second, am_pm, elapsed, weekday };

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool starts_with_nocase(std::string_view text, std::size_t at, std::string_view word) {
    // With at no greater than the size, the subtraction cannot wrap, and a word that would run
    // past the end does not match.
    if (text.size() - at < word.size()) {
        return false;
    }
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (lower(text[at + i]) != lower(word[i])) {
            return false;
        }
    }
    return true;
}

// The length of the character at `at` (1 for a stray byte, so that scanning always moves on).
std::size_t char_length(std::string_view text, std::size_t at) {
    return std::max<std::size_t>(1, decode_utf8(text.substr(at)).length);
}

// "[h]", "[hh]", "[mm]", "[ss]": the bracket's content is one letter repeated.
bool is_elapsed_bracket(std::string_view content) {
    if (content.empty()) {
        return false;
    }
    const char first = lower(content.front());
    if (first != 'h' && first != 'm' && first != 's') {
        return false;
    }
    for (const char c : content) {
        if (lower(c) != first) {
            return false;
        }
    }
    return true;
}

// The date and time tokens of a format code's first section, in order; at most a
// handful matter, so a small fixed list keeps this free of allocation.
class TokenList {
public:
    void push(Token token) {
        // Tokens past the 64th are dropped, so the class then rests on the first 64.
        if (size_ < tokens_.size()) {
            tokens_[size_++] = token;
        }
    }
    std::size_t size() const { return size_; }
    Token operator[](std::size_t i) const { return tokens_[i]; }

private:
    std::array<Token, 64> tokens_{};
    std::size_t size_ = 0;
};

TokenList tokenize_first_section(std::string_view code) {
    TokenList tokens;
    std::size_t i = 0;
    const std::size_t n = code.size();
    // A run of one letter counts once: "yyyy" is one year token and "mm" one month_or_minute
    // token.
    auto skip_run = [&](char letter) {
        while (i < n && lower(code[i]) == letter) {
            ++i;
        }
    };
    while (i < n) {
        const char c = code[i];
        const char l = lower(c);
        if (c == ';') {
            break;
        }
        if (c == '"') {
            const std::size_t close = code.find('"', i + 1);
            // An unclosed quote consumes the rest of the code.
            i = close == std::string_view::npos ? n : close + 1;
        } else if (c == '\\' || c == '_' || c == '*') {
            // Escaped literal, space as wide as the next character, or fill with it.
            i += 1;
            if (i < n) {
                i += char_length(code, i);
            }
        } else if (c == '[') {
            const std::size_t close = code.find(']', i + 1);
            const std::size_t end = close == std::string_view::npos ? n : close;
            // Other brackets, such as a colour like "[Red]", are skipped whole and add no token.
            if (is_elapsed_bracket(code.substr(i + 1, end - i - 1))) {
                tokens.push(Token::elapsed);
            }
            i = close == std::string_view::npos ? n : close + 1;
        } else if (starts_with_nocase(code, i, "general")) {
            // Skipping "General" whole keeps its 'e' and 'a' from being read as a year and a
            // weekday.
            i += 7;
        } else if (starts_with_nocase(code, i, "am/pm")) {
            tokens.push(Token::am_pm);
            i += 5;
        } else if (starts_with_nocase(code, i, "a/p")) {
            tokens.push(Token::am_pm);
            i += 3;
        } else if (code.substr(i).starts_with("上午/下午")) {
            tokens.push(Token::am_pm);
            i += std::string_view("上午/下午").size();
        } else if (l == 'e' && i + 1 < n && (code[i + 1] == '+' || code[i + 1] == '-')) {
            i += 2;  // exponent
        } else if (l == 'y' || l == 'e') {
            tokens.push(Token::year);  // "e" is the era year of East Asian calendars
            skip_run(l);
        } else if (l == 'd') {
            tokens.push(Token::day);
            skip_run('d');
        } else if (l == 'a') {
            tokens.push(Token::weekday);  // "aaa", "aaaa": the weekday in CJK locales
            skip_run('a');
        } else if (l == 'h') {
            tokens.push(Token::hour);
            skip_run('h');
        } else if (l == 's') {
            tokens.push(Token::second);
            skip_run('s');
        } else if (l == 'm') {
            tokens.push(Token::month_or_minute);
            skip_run('m');
        } else {
            // Digits, punctuation and other letters add no token.
            i += char_length(code, i);
        }
    }
    return tokens;
}

}  // namespace

FormatClass classify_format_code(std::string_view code) {
    const TokenList tokens = tokenize_first_section(code);
    bool date = false;
    bool time = false;
    bool elapsed = false;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        switch (tokens[i]) {
        case Token::year:
        case Token::day:
        case Token::weekday: date = true; break;
        case Token::hour:
        case Token::second:
        case Token::am_pm: time = true; break;
        case Token::elapsed: elapsed = true; break;
        case Token::month_or_minute: {
            // Minutes right after an hour or right before a second, months elsewhere.
            const bool after_hour = i > 0 && (tokens[i - 1] == Token::hour || tokens[i - 1] == Token::elapsed);
            const bool before_second = i + 1 < tokens.size() && tokens[i + 1] == Token::second;
            (after_hour || before_second ? time : date) = true;
            break;
        }
        }
    }
    // Elapsed wins over all else: "[h]:mm:ss" is elapsed, though its minutes and seconds also set
    // time.
    if (elapsed) {
        return FormatClass::elapsed;
    }
    if (date && time) {
        return FormatClass::date_time;
    }
    if (date) {
        return FormatClass::date;
    }
    // A code with no tokens, such as "0.00", is general.
    return time ? FormatClass::time : FormatClass::general;
}

FormatClass builtin_format_class(int id) {
    switch (id) {
    case 14:
    case 15:
    case 16:
    case 17:
    case 27:
    case 28:
    case 29:
    case 30:
    case 31:
    case 36:
    case 50:
    case 51:
    case 52:
    case 53:
    case 54:
    case 57:
    case 58: return FormatClass::date;
    case 18:
    case 19:
    case 20:
    case 21:
    case 32:
    case 33:
    case 34:
    case 35:
    case 45:
    case 47:
    case 55:
    case 56: return FormatClass::time;
    case 22: return FormatClass::date_time;
    case 46: return FormatClass::elapsed;
    // Any id not listed, including a negative one, is general.
    default: return FormatClass::general;
    }
}

void NumberFormats::define(int id, std::string_view code) {
    // A later definition of the same id replaces the earlier one.
    defined_[id] = classify_format_code(code);
}

FormatClass NumberFormats::class_of(int id) const {
    const auto it = defined_.find(id);
    // A defined id takes precedence over the builtin table, even for an id the table lists.
    return it != defined_.end() ? it->second : builtin_format_class(id);
}

}  // namespace workbook

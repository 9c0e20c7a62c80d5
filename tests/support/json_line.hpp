// Reads back one line of the command line's JSON report: an object whose values
// are strings, numbers or arrays of strings. \udcXX escapes (lone surrogates) give
// the byte XX back, as Python's "surrogateescape" does. Tests only.
#pragma once

#include <cctype>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace test_support {

using JsonValue = std::variant<std::string, double, std::vector<std::string>>;
using JsonObject = std::map<std::string, JsonValue>;

namespace detail {

// Reads the text from front to back with no separate tokenizer: at_ is the next unread byte, and
// each helper either moves it past what it took or throws std::runtime_error. The reader only
// borrows the text, so the text must outlive it.
class JsonReader {
public:
    explicit JsonReader(std::string_view text) : text_(text) {}

    // Accepts exactly one object that fills the whole text. Whitespace is never skipped, so a
    // space after a colon or comma throws. A repeated key keeps its last value.
    JsonObject object() {
        JsonObject result;
        expect('{');
        if (peek() == '}') {
            ++at_;
            return result;
        }
        for (;;) {
            std::string key = string();
            expect(':');
            result[key] = value();
            if (peek() == ',') {
                ++at_;
                continue;
            }
            expect('}');
            break;
        }
        // Any trailing byte, even a newline, makes the line invalid.
        if (at_ != text_.size()) {
            throw std::runtime_error("text after the object");
        }
        return result;
    }

private:
    // Every read goes through here, so running off the end throws "cut short" instead of reading
    // past the view.
    char peek() const {
        if (at_ >= text_.size()) {
            throw std::runtime_error("cut short");
        }
        return text_[at_];
    }
    void expect(char c) {
        if (peek() != c) {
            throw std::runtime_error(std::string("expected ") + c + " at " + std::to_string(at_));
        }
        ++at_;
    }

    // The first byte picks the kind: a quote gives a string, a bracket gives an array that may
    // hold only strings, and anything else is taken as a number.
    JsonValue value() {
        if (peek() == '"') {
            return string();
        }
        if (peek() == '[') {
            ++at_;
            std::vector<std::string> items;
            if (peek() == ']') {
                ++at_;
                return items;
            }
            for (;;) {
                items.push_back(string());
                if (peek() == ',') {
                    ++at_;
                    continue;
                }
                expect(']');
                return items;
            }
        }
        // A number is the longest run of digits, '.', '-' and 'e'. '+' and 'E' are not taken, so
        // in 1E5 only the 1 is read, and the caller then fails on the E.
        const std::size_t start = at_;
        while (at_ < text_.size() && (std::isdigit(static_cast<unsigned char>(text_[at_])) != 0 || text_[at_] == '.' ||
                                      text_[at_] == '-' || text_[at_] == 'e')) {
            ++at_;
        }
        if (start == at_) {
            throw std::runtime_error("no value at " + std::to_string(at_));
        }
        return std::stod(std::string(text_.substr(start, at_ - start)));
    }

    unsigned hex4() {
        if (at_ + 4 > text_.size()) {
            throw std::runtime_error("cut short escape");
        }
        const unsigned value = static_cast<unsigned>(std::stoul(std::string(text_.substr(at_, 4)), nullptr, 16));
        at_ += 4;
        return value;
    }

    // Encodes one code point in one to four bytes, chosen by its range. For example, 0xE9 is below
    // 0x800, so it becomes C3 A9.
    static void append_utf8(std::string& out, char32_t code) {
        if (code < 0x80) {
            out.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (code >> 6U)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3FU)));
        } else if (code < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (code >> 12U)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6U) & 0x3FU)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3FU)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (code >> 18U)));
            out.push_back(static_cast<char>(0x80 | ((code >> 12U) & 0x3FU)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6U) & 0x3FU)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3FU)));
        }
    }

    // Copies bytes up to the closing quote, so raw UTF-8 passes through unchanged; only escapes
    // are rewritten.
    std::string string() {
        expect('"');
        std::string out;
        for (;;) {
            const char c = peek();
            ++at_;
            if (c == '"') {
                return out;
            }
            // Raw bytes below 0x20 may not stand inside a JSON string; they must arrive escaped.
            if (static_cast<unsigned char>(c) < 0x20) {
                throw std::runtime_error("raw control character in a string");
            }
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
            const char escape = peek();
            ++at_;
            switch (escape) {
            case '"': out.push_back('"'); break;
            case '\\': out.push_back('\\'); break;
            case '/': out.push_back('/'); break;
            case 'b': out.push_back('\b'); break;
            case 'f': out.push_back('\f'); break;
            case 'n': out.push_back('\n'); break;
            case 'r': out.push_back('\r'); break;
            case 't': out.push_back('\t'); break;
            case 'u': {
                const unsigned unit = hex4();
                if (unit >= 0xDC80 && unit <= 0xDCFF) {
                    out.push_back(static_cast<char>(unit - 0xDC00));
                } else {
                    append_utf8(out, unit);
                }
                break;
            }
            default: throw std::runtime_error("bad escape");
            }
        }
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

}  // namespace detail

// Throws std::runtime_error when the line is not such an object.
inline JsonObject parse_json_line(std::string_view line) {
    return detail::JsonReader(line).object();
}

}  // namespace test_support

/*
 * Splits a MIME message into parts and undoes their transfer encodings. mime_parts reads the top
 * headers; a message that is not multipart becomes one part with the rest as its body, otherwise
 * lines are scanned for "--boundary" delimiters, each followed by headers (read_headers) and a
 * body that runs to the next delimiter. Each part's encoded_body is a view into the message, so
 * the message must outlive the parts; decoded_body then makes an owned copy through
 * quoted-printable, base64 or as is. Header names, media types and encodings are compared in ASCII
 * lower case.
 */
#include "workbook/html/mime_parts.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "workbook/error.hpp"

namespace workbook::html {

namespace {

// ASCII only: bytes outside A-Z, UTF-8 included, pass unchanged.
std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return out;
}

// All-whitespace or empty input gives an empty view.
std::string_view trim(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Only these three headers are kept; all others are read and dropped.
struct Headers {
    std::string content_type;  // the whole value
    std::string transfer_encoding;
    std::string location;
};

// The line that starts at `at` without its line end; `at` moves to the next line.
std::string_view next_line(std::string_view text, std::size_t& at) {
    // A last line without '\n' ends at the text's end and leaves `at` there. Example: "a\r\nb"
    // gives "a" with `at` = 3, then "b" with `at` = 4.
    const std::size_t end = std::min(text.find('\n', at), text.size());
    std::string_view line = text.substr(at, end - at);
    if (line.ends_with('\r')) {
        line.remove_suffix(1);
    }
    at = end == text.size() ? end : end + 1;
    return line;
}

// Headers up to the first empty line; `at` moves past it. Folded lines are joined.
Headers read_headers(std::string_view text, std::size_t& at) {
    // `last` points at the header a continuation line belongs to; it is reset by each new header
    // line, so continuations of dropped headers or of lines without a colon are dropped too. A
    // repeated header replaces the earlier value.
    Headers headers;
    std::string* last = nullptr;
    while (at < text.size()) {
        const std::string_view line = next_line(text, at);
        // A line of just "\r\n" is empty here too, since next_line removes the '\r'.
        if (line.empty()) {
            break;
        }
        if ((line.front() == ' ' || line.front() == '\t') && last != nullptr) {
            *last += ' ';
            *last += trim(line);
            continue;
        }
        const std::size_t colon = line.find(':');
        last = nullptr;
        if (colon == std::string_view::npos) {
            continue;
        }
        const std::string name = lower(trim(line.substr(0, colon)));
        const std::string_view value = trim(line.substr(colon + 1));
        if (name == "content-type") {
            last = &headers.content_type;
        } else if (name == "content-transfer-encoding") {
            last = &headers.transfer_encoding;
        } else if (name == "content-location") {
            last = &headers.location;
        }
        if (last != nullptr) {
            *last = value;
        }
    }
    return headers;
}

// A parameter of a header value: `boundary="----=_NextPart_01D9"`.
std::string parameter(std::string_view value, std::string_view name) {
    // Parameters follow the first ';'. `name` must be lower case, as keys are lowered before
    // comparing. A quoted value ends at the next quote, so a ';' inside it is kept:
    // `boundary="a;b"; type=x` gives "a;b". An unclosed quote runs to the end and ends the search
    // after this parameter.
    std::size_t at = value.find(';');
    while (at != std::string_view::npos) {
        ++at;
        const std::size_t equals = value.find('=', at);
        if (equals == std::string_view::npos) {
            return {};
        }
        const std::string key = lower(trim(value.substr(at, equals - at)));
        std::size_t start = equals + 1;
        while (start < value.size() && (value[start] == ' ' || value[start] == '\t')) {
            ++start;
        }
        std::string_view found;
        std::size_t next = 0;
        if (start < value.size() && value[start] == '"') {
            const std::size_t close = value.find('"', start + 1);
            found =
                value.substr(start + 1, close == std::string_view::npos ? std::string_view::npos : close - start - 1);
            next = close == std::string_view::npos ? std::string_view::npos : value.find(';', close);
        } else {
            next = value.find(';', start);
            found = trim(value.substr(start, next == std::string_view::npos ? std::string_view::npos : next - start));
        }
        // The first parameter of that name wins.
        if (key == name) {
            return std::string(found);
        }
        at = next;
    }
    return {};
}

// The charset is kept as written; the media type is what comes before the first ';', lowered and
// trimmed: "Text/HTML; charset=x" gives "text/html".
MimePart part_of(const Headers& headers, std::string_view body) {
    MimePart part;
    const std::string_view type = headers.content_type;
    part.media_type = lower(trim(type.substr(0, type.find(';'))));
    part.charset = parameter(type, "charset");
    part.location = headers.location;
    part.transfer_encoding = lower(trim(headers.transfer_encoding));
    part.encoded_body = body;
    return part;
}

// Example: "caf=C3=A9" gives the bytes "caf" C3 A9. Hex digits may be either case. The output
// never grows past the input, so reserving the body's size is enough.
std::string decode_quoted_printable(std::string_view body) {
    const auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        return -1;
    };
    std::string out;
    out.reserve(body.size());
    for (std::size_t at = 0; at < body.size(); ++at) {
        const char c = body[at];
        if (c != '=') {
            out += c;
            continue;
        }
        // A soft line break: "=" and trailing space at a line's end.
        std::size_t end = at + 1;
        while (end < body.size() && (body[end] == ' ' || body[end] == '\t')) {
            ++end;
        }
        if (end < body.size() && (body[end] == '\r' || body[end] == '\n')) {
            // `at` lands on the line's last byte, the '\n' of a CRLF, and the loop's increment
            // moves past it; "=\r\n" thus joins the lines.
            at = end + (body[end] == '\r' && end + 1 < body.size() && body[end + 1] == '\n' ? 1 : 0);
            continue;
        }
        // An '=' followed only by spaces or tabs up to the end ends the decoding, dropping them.
        if (end == body.size()) {
            break;
        }
        // Needs two more bytes, both hex: "=4" at the end or "=G1" keeps the '=' as written.
        if (at + 2 < body.size() && hex(body[at + 1]) >= 0 && hex(body[at + 2]) >= 0) {
            out += static_cast<char>(hex(body[at + 1]) * 16 + hex(body[at + 2]));
            at += 2;
            continue;
        }
        out += c;  // not an escape: kept as written
    }
    return out;
}

// The table maps each of the 64 digits to its value and all else to -1. Bits are gathered six at a
// time and a byte is written whenever eight are ready; fewer than eight left at the end are
// dropped. Example: "TWFu" gives 24 bits and the three bytes "Man". Higher bits shifted out of
// `bits` do not matter, as only the low eight past `count` are read.
std::string decode_base64(std::string_view body) {
    std::array<int, 256> values{};
    values.fill(-1);
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < alphabet.size(); ++i) {
        values[static_cast<unsigned char>(alphabet[i])] = static_cast<int>(i);
    }
    std::string out;
    out.reserve(body.size() / 4 * 3);
    unsigned bits = 0;
    int count = 0;
    for (const char c : body) {
        // The first padding '=' ends the data; anything after it is ignored.
        if (c == '=') {
            break;
        }
        const int value = values[static_cast<unsigned char>(c)];
        if (value < 0) {
            continue;  // line breaks and other bytes that are no digits
        }
        bits = (bits << 6U) | static_cast<unsigned>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> static_cast<unsigned>(count)) & 0xFFU);
        }
    }
    return out;
}

}  // namespace

// Leading whitespace is allowed, but a byte order mark or markup first gives false. The 13 bytes
// are compared in lower case, so "MIME-Version:" matches.
bool is_mime_message(std::string_view bytes) noexcept {
    const std::size_t first = bytes.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return false;
    }
    const std::string head = lower(bytes.substr(first, 13));
    return head == "mime-version:";
}

// The preamble before the first delimiter is never a part, since no body has started there.
std::vector<MimePart> mime_parts(std::string_view message) {
    std::size_t at = 0;
    const Headers top = read_headers(message, at);
    const std::string type = lower(trim(std::string_view(top.content_type).substr(0, top.content_type.find(';'))));
    if (!type.starts_with("multipart/")) {
        return {part_of(top, message.substr(at))};
    }
    const std::string boundary = parameter(top.content_type, "boundary");
    if (boundary.empty()) {
        throw Error(ErrorKind::damaged, "MHTML 文件的 multipart 没有 boundary");
    }
    const std::string delimiter = "--" + boundary;
    std::vector<MimePart> parts;
    std::optional<std::size_t> body_start;  // of the part being read
    Headers headers;
    std::size_t line_start = at;
    while (line_start < message.size()) {
        std::size_t next = line_start;
        const std::string_view line = next_line(message, next);
        // A delimiter line is "--" and the boundary, then nothing but '-' and whitespace: "--b"
        // and "--b--" match, "--bx" does not.
        if (line.starts_with(delimiter) &&
            trim(line.substr(delimiter.size())).find_first_not_of('-') == std::string_view::npos) {
            // A delimiter line ends the open part's body, if one is open.
            if (body_start) {
                // The line break before the delimiter belongs to it.
                std::size_t end = line_start;
                if (end > *body_start && message[end - 1] == '\n') {
                    --end;
                }
                if (end > *body_start && message[end - 1] == '\r') {
                    --end;
                }
                parts.push_back(part_of(headers, message.substr(*body_start, end - *body_start)));
                body_start.reset();
            }
            // The closing delimiter "--b--" returns at once, so the epilogue after it is never
            // read.
            if (line.substr(delimiter.size()).starts_with("--")) {
                return parts;
            }
            // The next part's headers start right after the delimiter line, and its body after
            // their blank line.
            headers = read_headers(message, next);
            body_start = next;
        }
        line_start = next;
    }
    // Without a closing delimiter the last part runs to the end of the message.
    if (body_start) {
        parts.push_back(part_of(headers, message.substr(*body_start)));
    }
    return parts;
}

// Any other encoding, such as "7bit", "8bit", "binary" or none, is copied unchanged.
std::string decoded_body(const MimePart& part) {
    if (part.transfer_encoding == "quoted-printable") {
        return decode_quoted_printable(part.encoded_body);
    }
    if (part.transfer_encoding == "base64") {
        return decode_base64(part.encoded_body);
    }
    return std::string(part.encoded_body);
}

}  // namespace workbook::html

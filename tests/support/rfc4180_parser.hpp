// A strict RFC 4180 reader for tests, written apart from the program's writer so
// that the two check each other. Records end with CR LF (the last one may lack
// it); a field that holds a comma, a double quote, CR or LF must be quoted, with
// inner quotes doubled. Anything else is an error, so a writer that forgets to
// quote a lone CR or LF is caught.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

class Rfc4180Error : public std::runtime_error {
public:
    Rfc4180Error(const std::string& what, std::size_t offset)
        : std::runtime_error(what + " at byte " + std::to_string(offset)) {}
};

using CsvRecords = std::vector<std::vector<std::string>>;

inline CsvRecords parse_rfc4180(std::string_view text) {
    CsvRecords records;
    std::size_t pos = 0;
    const std::size_t n = text.size();
    if (n == 0) {
        return records;
    }
    std::vector<std::string> record;
    while (true) {
        std::string field;
        if (pos < n && text[pos] == '"') {
            ++pos;
            while (true) {
                if (pos >= n) {
                    throw Rfc4180Error("unterminated quoted field", pos);
                }
                if (text[pos] == '"') {
                    if (pos + 1 < n && text[pos + 1] == '"') {
                        field.push_back('"');
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    break;
                }
                field.push_back(text[pos++]);
            }
        } else {
            while (pos < n && text[pos] != ',' && text[pos] != '\r') {
                if (text[pos] == '"' || text[pos] == '\n') {
                    throw Rfc4180Error("quote or line feed in an unquoted field", pos);
                }
                field.push_back(text[pos++]);
            }
        }
        record.push_back(std::move(field));
        if (pos == n) {
            records.push_back(std::move(record));
            return records;
        }
        if (text[pos] == ',') {
            ++pos;
            continue;
        }
        if (text.substr(pos, 2) != "\r\n") {
            throw Rfc4180Error("a field must be followed by a comma or CR LF", pos);
        }
        pos += 2;
        records.push_back(std::move(record));
        record.clear();
        if (pos == n) {
            return records;
        }
    }
}

}  // namespace test_support

/*
 * Splits delimited text into fields and records and feeds each non-empty field to a TableBuilder
 * at its row and column. read_delimited scans with a per-byte table of stop characters, unescapes
 * quoted fields into a reused buffer, and advances RecordWriter's column on each delimiter and its
 * row on each line break. choose_delimiter picks tab or comma from the first line that holds
 * either, and progress is reported in 1 MiB steps.
 */
#include "workbook/text/delimited_text.hpp"

#include <array>
#include <cstddef>
#include <string>

#include "workbook/error.hpp"

namespace workbook::text {

namespace {

// Progress moves on per this many bytes of text.
constexpr std::size_t progress_block = std::size_t{1} << 20U;

// Tracks the current row and column; only non-empty fields reach the builder, so blank fields and
// blank lines cost nothing.
class RecordWriter {
public:
    explicit RecordWriter(TableBuilder& table) : table_(table) {}

    void field(std::string_view text) {
        if (!text.empty()) {
            // Limits are checked only for non-empty text, so empty fields past the last row or
            // column are accepted.
            if (row_ >= max_rows) {
                throw Error(ErrorKind::too_large, "文本超过工作表的 1048576 行");
            }
            if (column_ >= max_columns) {
                throw with_context(Error(ErrorKind::too_large, "一行文本超过工作表的 16384 列"),
                                   "第 " + std::to_string(row_ + 1) + " 行");
            }
            table_.add_cell(row_, column_, text);
        }
    }
    // Stops at max_columns so the counter cannot wrap; a non-empty field there then throws in
    // field().
    void next_field() noexcept { column_ = column_ < max_columns ? column_ + 1 : column_; }
    void next_record() noexcept {
        row_ = row_ < max_rows ? row_ + 1 : row_;
        column_ = 0;
    }

private:
    TableBuilder& table_;
    std::uint32_t row_ = 0;
    std::uint32_t column_ = 0;
};

}  // namespace

// For "a,b\tc\n" the first match is the comma, but its line also holds a tab, so the tab is
// chosen.
char choose_delimiter(std::string_view text) noexcept {
    const std::size_t first = text.find_first_of("\t,");
    if (first == std::string_view::npos) {
        return ',';
    }
    const std::size_t line_start = text.find_last_of("\r\n", first);
    const std::size_t line_end = text.find_first_of("\r\n", first);
    const std::size_t from = line_start == std::string_view::npos ? 0 : line_start + 1;
    // With no line end, npos as the length takes the rest of the text.
    const std::string_view line = text.substr(from, line_end == std::string_view::npos ? line_end : line_end - from);
    return line.find('\t') != std::string_view::npos ? '\t' : ',';
}

void read_delimited(std::string_view text, char delimiter, TableBuilder& table, ProgressPass& progress) {
    std::array<bool, 256> stops{};
    stops[static_cast<unsigned char>(delimiter)] = true;
    stops['\r'] = true;
    stops['\n'] = true;
    RecordWriter records(table);
    std::string quoted;
    std::size_t reported = 0;
    std::size_t at = 0;
    const std::size_t size = text.size();
    while (at < size) {
        // Progress is reported at most once per 1 MiB, and the rest is added after the loop.
        if (at - reported >= progress_block) {
            progress.add(at - reported);
            reported = at;
        }
        std::size_t end = at;
        // The field is rebuilt in quoted without its quotes; a doubled quote adds one quote and
        // the search goes on past it.
        if (text[at] == '"') {
            quoted.clear();
            std::size_t from = at + 1;
            while (true) {
                const std::size_t quote = text.find('"', from);
                if (quote == std::string_view::npos) {
                    quoted.append(text.substr(from));
                    end = size;
                    break;
                }
                quoted.append(text.substr(from, quote - from));
                if (quote + 1 < size && text[quote + 1] == '"') {
                    quoted += '"';
                    from = quote + 2;
                    continue;
                }
                end = quote + 1;
                break;
            }
            // Text after the closing quote is kept as written: "ab"c, gives abc.
            const std::size_t rest = end;
            while (end < size && !stops[static_cast<unsigned char>(text[end])]) {
                ++end;
            }
            quoted.append(text.substr(rest, end - rest));
            records.field(quoted);
        } else {
            while (end < size && !stops[static_cast<unsigned char>(text[end])]) {
                ++end;
            }
            records.field(text.substr(at, end - at));
        }
        // The last record needs no line break.
        if (end == size) {
            break;
        }
        if (text[end] == delimiter) {
            records.next_field();
            at = end + 1;
            continue;
        }
        at = end + 1;
        // CRLF counts as one break, and a lone CR or LF ends the record too.
        if (text[end] == '\r' && at < size && text[at] == '\n') {
            ++at;
        }
        records.next_record();
    }
    progress.add(size - reported);
}

}  // namespace workbook::text

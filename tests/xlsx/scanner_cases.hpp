// What the scanner's tests share: worksheet and shared string parts as
// spreadsheet programs write them, the package around them, and reading them
// both ways (the fast scanner, in one piece or in slices, and the XML parser).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/xlsx_builder.hpp"
#include "workbook/error.hpp"
#include "workbook/memory_budget.hpp"
#include "workbook/xlsx/package/zip_archive.hpp"
#include "workbook/xlsx/sheet/shared_strings.hpp"
#include "workbook/xlsx/sheet/styles.hpp"
#include "workbook/xlsx/sheet/worksheet_reader.hpp"
#include "workbook/xlsx/slices/part_slices.hpp"
#include "workbook/xlsx/tokens/byte_search.hpp"
#include "workbook/xlsx/tokens/scan_place.hpp"
#include "xlsx/table_grid.hpp"

namespace xlsx_test {

using test_support::Grid;
using test_support::XlsxBuilder;
using workbook::ErrorKind;
using workbook::xlsx::SheetParser;

inline constexpr std::string_view declaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
inline constexpr std::string_view excel_root =
    R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" )"
    R"(xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" mc:Ignorable="x14ac" )"
    R"(xmlns:x14ac="http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac">)";

// A worksheet part with the usual declaration and root around `body`.
inline std::string sheet(std::string_view body) {
    return std::string(declaration) + "\r\n" + std::string(excel_root) + std::string(body) + "</worksheet>";
}

// Reads `text` at most `chunk` bytes at a time, as a part's reader does.
inline workbook::xlsx::ReadPart chunked_reader(const std::string& text, std::size_t chunk) {
    return [&text, chunk, offset = std::size_t{0}](std::span<char> buffer) mutable {
        const std::size_t count = std::min({chunk, buffer.size(), text.size() - offset});
        std::memcpy(buffer.data(), text.data() + offset, count);
        offset += count;
        return count;
    };
}

inline std::string rows(std::string_view rows_xml) {
    return sheet("<sheetData>" + std::string(rows_xml) + "</sheetData>");
}

// Rows first .. last as spreadsheet programs write them, with every kind of cell.
inline std::string numbered_rows(int first, int last) {
    std::string xml;
    for (int row = first; row <= last; ++row) {
        const std::string r = std::to_string(row);
        xml += "<row r=\"" + r + "\" spans=\"1:6\"><c r=\"A" + r + "\"><v>" + r + "</v></c>";
        xml += "<c r=\"B" + r + "\" t=\"s\"><v>" + std::to_string(row % 2) + "</v></c>";
        xml += "<c r=\"C" + r + "\" s=\"1\"><v>" + std::to_string(45000 + row) + "</v></c>";
        xml += "<c r=\"D" + r + "\" t=\"inlineStr\"><is><t>第" + r + "行 &amp; \"q\"</t></is></c>";
        if (row % 3 == 0) {
            xml += "<c r=\"F" + r + "\" t=\"b\"><v>1</v></c>";
        }
        xml += "</row>";
    }
    return xml;
}

// What reading gave: the table, or the kind of failure.
struct Outcome {
    std::optional<Grid> grid;
    std::optional<ErrorKind> error;
    bool operator==(const Outcome&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
    if (outcome.error) {
        return out << "error " << workbook::kind_name(*outcome.error);
    }
    out << "table";
    for (const auto& row : *outcome.grid) {
        out << "\n ";
        for (const auto& cell : row) {
            out << " [" << cell << "]";
        }
    }
    return out;
}

inline const std::string shared_items = "<si><t>甲</t></si><si><t>b, \"c\"</t></si>";

// The package around a worksheet part, with two shared strings and styles 0 general, 1 date, 2 date-time.
class Package {
public:
    explicit Package(std::string worksheet)
        : bytes_(XlsxBuilder()
                     .part("xl/worksheets/sheet1.xml", std::move(worksheet))
                     .shared_strings(shared_items)
                     .cell_formats({0, 14, 22})
                     .bytes()),
          archive_(workbook::xlsx::ZipArchive::open_memory(std::as_bytes(std::span(bytes_)))),
          strings_(workbook::xlsx::SharedStrings::read(archive_, *archive_.find("xl/sharedStrings.xml"),
                                                       "xl/sharedStrings.xml", budget_)),
          styles_(
              workbook::xlsx::CellStyles::read(archive_, *archive_.find("xl/styles.xml"), "xl/styles.xml", budget_)) {}

    workbook::xlsx::WorksheetContext context() const { return {strings_, styles_, false}; }
    const workbook::xlsx::ZipArchive& archive() const { return archive_; }
    std::uint64_t sheet_entry() const { return *archive_.find("xl/worksheets/sheet1.xml"); }

    // Reads the worksheet as the reader does, or with the XML parser alone.
    // `progress`, if any, counts the worksheet's bytes.
    Outcome read(SheetParser parser, std::optional<SheetParser>* used = nullptr,
                 const workbook::xlsx::SliceOptions& slicing = {}, std::size_t budget_bytes = 64U << 20U,
                 workbook::ReadProgress* progress = nullptr) {
        workbook::MemoryBudget budget(budget_bytes);
        workbook::TableBuilder table(budget);
        const workbook::xlsx::WorksheetContext counted{strings_, styles_, false, progress};
        try {
            const SheetParser by = workbook::xlsx::read_worksheet(archive_, *archive_.find("xl/worksheets/sheet1.xml"),
                                                                  "xl/worksheets/sheet1.xml", counted, table, budget,
                                                                  {parser == SheetParser::scanner_first, slicing});
            if (used != nullptr) {
                *used = by;
            }
        } catch (const workbook::Error& error) {
            return {std::nullopt, error.kind()};
        }
        return {test_support::table_grid(std::move(table).finish()), std::nullopt};
    }

private:
    std::string bytes_;
    workbook::MemoryBudget budget_{64U << 20U};
    workbook::xlsx::ZipArchive archive_;
    workbook::xlsx::SharedStrings strings_;
    workbook::xlsx::CellStyles styles_;
};

enum class Expect {
    scanned,  // the scanner reads it
    left,     // well-formed, but left to the XML parser
    refused,  // both fail
};

struct DocumentCase {
    std::string name;
    std::string xml;
    Expect expect;
};

inline std::ostream& operator<<(std::ostream& out, const DocumentCase& c) {
    return out << c.name;
}

// Slices so small that most cuts fall at every row, read by three threads.
inline workbook::xlsx::SliceOptions tiny_slices(std::size_t size) {
    return {.threads = 3, .slice_size = size, .max_slice = 4096, .min_part_size = 0};
}

// ---- the byte searches ---------------------------------------------------------------

using workbook::xlsx::lexer::Simd;

// Every level of the byte searches that this processor runs: each is held against the XML parser.
inline std::vector<Simd> simd_levels() {
    std::vector<Simd> levels{Simd::scalar};
    if (workbook::xlsx::lexer::best_simd() >= Simd::sse2) {
        levels.push_back(Simd::sse2);
    }
    if (workbook::xlsx::lexer::best_simd() >= Simd::avx2) {
        levels.push_back(Simd::avx2);
    }
    return levels;
}

inline const char* simd_name(Simd level) {
    switch (level) {
    case Simd::scalar: return "scalar";
    case Simd::sse2: return "SSE2";
    case Simd::avx2: return "AVX2";
    }
    return "?";
}

// Scanners started while it lives search at `level`.
class UseSimd {
public:
    explicit UseSimd(Simd level) : before_(workbook::xlsx::lexer::use_simd(level)) {}
    ~UseSimd() { workbook::xlsx::lexer::use_simd(before_); }
    UseSimd(const UseSimd&) = delete;
    UseSimd& operator=(const UseSimd&) = delete;
    UseSimd(UseSimd&&) = delete;
    UseSimd& operator=(UseSimd&&) = delete;

private:
    Simd before_;
};

// What may stop a search, each to be placed at every byte of a 16- and a 32-byte
// step: markup, references, brackets, line ends, controls, quotes, and UTF-8
// sequences valid, cut or invalid.
inline const std::vector<std::string>& stopping_bytes() {
    static const std::vector<std::string> bytes = {"<",
                                                   "<b/>",
                                                   "&",
                                                   "&amp;",
                                                   "&#x4E2D;",
                                                   "&bogus;",
                                                   "]",
                                                   "]]",
                                                   "]]>",
                                                   ">",
                                                   "\"",
                                                   "'",
                                                   "\t",
                                                   "\n",
                                                   "\r",
                                                   "\r\n",
                                                   "\x01",
                                                   "\x1F",
                                                   "\x7F",
                                                   "\xE4\xB8\xAD",
                                                   "\xC3\xA9",
                                                   "\xC3\x28",
                                                   "\xE4\xB8",
                                                   "\xF0\x9F\x98\x80",
                                                   "\xEF\xBF\xBE",
                                                   "\xED\xA0\x80",
                                                   "\xC0\xAF",
                                                   "\x80",
                                                   "\xFF",
                                                   " ",
                                                   "中文, \"x\""};
    return bytes;
}

// Where a stop stands from the start of a run: at the ends and in the middle of
// the first 16-byte step, of the 32-byte steps after it and of the steps that finish.
inline constexpr std::array<std::size_t, 21> stop_places = {0,  1,  2,  7,  14, 15, 16, 17, 18, 31, 32,
                                                            33, 46, 47, 48, 49, 50, 63, 64, 65, 70};

// `stop` after `before` plain bytes (some of them beyond ASCII when `wide`), then plain bytes past any step.
inline std::string text_with_stop(std::size_t before, const std::string& stop, bool wide) {
    std::string text;
    while (text.size() < before) {
        text += wide && text.size() % 7 == 3 && before - text.size() >= 3 ? "\xE4\xB8\xAD" : "a";
    }
    return text + stop + std::string(40, 'b');
}

// ---- the shared string table ---------------------------------------------------------

// The strings, or the kind of failure.
struct StringsOutcome {
    std::optional<std::vector<std::string>> strings;
    std::optional<ErrorKind> error;
    bool operator==(const StringsOutcome&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const StringsOutcome& outcome) {
    if (outcome.error) {
        return out << "error " << workbook::kind_name(*outcome.error);
    }
    for (const auto& text : *outcome.strings) {
        out << " [" << text << "]";
    }
    return out;
}

inline StringsOutcome read_strings(const std::string& part, bool scanner_first,
                                   const workbook::xlsx::SliceOptions& slicing = {}) {
    const std::string zip = XlsxBuilder::bare().part("xl/sharedStrings.xml", part).bytes();
    const auto archive = workbook::xlsx::ZipArchive::open_memory(std::as_bytes(std::span(zip)));
    workbook::MemoryBudget budget(64U << 20U);
    try {
        const auto strings = workbook::xlsx::SharedStrings::read(
            archive, *archive.find("xl/sharedStrings.xml"), "xl/sharedStrings.xml", budget, {scanner_first, slicing});
        std::vector<std::string> texts;
        for (std::size_t i = 0; i < strings.size(); ++i) {
            texts.emplace_back(*strings.at(i));
        }
        return {texts, std::nullopt};
    } catch (const workbook::Error& error) {
        return {std::nullopt, error.kind()};
    }
}

inline std::string sst(std::string_view items) {
    return std::string(declaration) + "\r\n" +
           R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="9" uniqueCount="9">)" +
           std::string(items) + "</sst>";
}

}  // namespace xlsx_test

/*
 * Builds the irregular workbooks that the lenient test reads, each with a name, a BIFF version,
 * its bytes and the grid it must read to. The helpers first assemble BIFF8 workbook streams from
 * the writer's records. They then alter those streams in ways a reader must tolerate: resized cuts
 * or pads records, formula_as renumbers FORMULA, sheet_positions_moved shifts BOUNDSHEET
 * positions, and one lambda drops fields by hand.
 */
#include "xls/lenient_workbooks.hpp"

namespace xls_test {

namespace {

constexpr std::uint16_t worksheet = 0x0010;

// XF 0 a style, XF 1 General, XF 2 the built-in date 14, XF 3 the custom format 164.
Bytes xfs() {
    return xf(0, true) + xf(0) + xf(14) + xf(164);
}

// Wraps the globals and the cells as the single BIFF8 worksheet Sheet1.
Bytes book(const Bytes& globals, const Bytes& cells) {
    return workbook_stream(8, globals, {{u"Sheet1", 0, worksheet, cells}});
}

// Only the row index and the column span vary. The other fields stay fixed, so cases can make ROW
// records that disagree with their cells.
Bytes row(unsigned index, unsigned first_column, unsigned last_column_plus_1) {
    return record(
        0x0208,
        Payload().u16(index).u16(first_column).u16(last_column_plus_1).u16(0x00FF).u16(0).u16(0).u32(0x00000100));
}

// Its data is 14 bytes: 32-bit first and one-past-last rows, 16-bit columns and a zero word.
// resized(..., 14, 2) pads it to 16 bytes.
Bytes dimensions(std::uint32_t first_row, std::uint32_t last_row_plus_1, unsigned first_column,
                 unsigned last_column_plus_1) {
    return record(0x0200,
                  Payload().u32(first_row).u32(last_row_plus_1).u16(first_column).u16(last_column_plus_1).u16(0));
}

// The same record with other data: `keep` bytes of it, then `extra` bytes.
Bytes resized(const Bytes& whole_record, std::size_t keep, std::size_t extra = 0) {
    // The type is read little-endian from the old header, and record rebuilds the length, so keep
    // must not exceed the old data length. Extra bytes are 0x5A; resized(font, font.size() - 4, 6)
    // keeps all of FONT's data and adds six bytes.
    const auto type = static_cast<std::uint16_t>(std::to_integer<unsigned>(whole_record[0]) |
                                                 (std::to_integer<unsigned>(whole_record[1]) << 8U));
    Bytes data(whole_record.begin() + 4, whole_record.begin() + 4 + static_cast<std::ptrdiff_t>(keep));
    data.resize(keep + extra, std::byte{0x5A});
    return record(type, data);
}

// A FORMULA under an older number: 0x0206 (BIFF3) or 0x0406 (BIFF4).
Bytes formula_as(unsigned high_byte, const Bytes& formula) {
    // Only byte 1, the type word's high byte, changes, so a FORMULA of type 0x0006 becomes 0x0206
    // or 0x0406 with its length and data untouched.
    Bytes renumbered = formula;
    renumbered[1] = static_cast<std::byte>(high_byte);
    return renumbered;
}

Bytes formulas_under(unsigned high_byte) {
    // Covers each result kind under the old number: a plain number, a string result whose STRING
    // record follows without renumbering, a special result expected as TRUE, and 45000 under the
    // date XF.
    return book(xfs(), formula_as(high_byte, formula_number(0, 0, 1, 2.5)) +
                           formula_as(high_byte, formula_special(0, 1, 0)) + string8(u"结果") +
                           formula_as(high_byte, formula_special(1, 0, 1, 1)) +
                           formula_as(high_byte, formula_number(1, 1, 2, 45000)));
}

// The stream with each BOUNDSHEET's sheet position moved by `delta` bytes.
Bytes sheet_positions_moved(Bytes stream, int delta) {
    // Walks the globals record by record from the stream start, reading each type and length
    // little-endian.
    std::size_t at = 0;
    while (at + 4 <= stream.size()) {
        const unsigned type = std::to_integer<unsigned>(stream[at]) | (std::to_integer<unsigned>(stream[at + 1]) << 8U);
        const unsigned length =
            std::to_integer<unsigned>(stream[at + 2]) | (std::to_integer<unsigned>(stream[at + 3]) << 8U);
        if (type == 0x0085) {
            std::uint32_t position = 0;
            for (std::size_t i = 0; i < 4; ++i) {
                position |= std::to_integer<std::uint32_t>(stream[at + 4 + i]) << (8U * i);
            }
            // Goes through int so that a negative delta subtracts: a position of 500 with a delta
            // of -7 becomes 493.
            position = static_cast<std::uint32_t>(static_cast<int>(position) + delta);
            for (std::size_t i = 0; i < 4; ++i) {
                stream[at + 4 + i] = static_cast<std::byte>((position >> (8U * i)) & 0xFFU);
            }
        }
        // Checked after the BOUNDSHEET test, so the walk ends at the globals' EOF and records
        // inside the sheets are never altered.
        if (type == 0x000A) {
            break;  // the globals' EOF
        }
        at += 4 + length;
    }
    return stream;
}

// Has two sheets, so each one's shifted position must be found; the expected grid holds only
// First's cells.
Bytes two_sheets() {
    return workbook_stream(8, xfs(),
                           {{u"First", 0, worksheet, number(0, 0, 1, 1) + number(1, 0, 1, 2)},
                            {u"Second", 0, worksheet, number(0, 0, 1, 3)}});
}

}  // namespace

std::vector<LenientWorkbook> lenient_workbooks() {
    // The unique count of 9 is wrong for its three strings. The second string claims 7 characters,
    // with "tw" here and "o two" in the CONTINUE, giving "two two"; "三" then follows whole in the
    // CONTINUE.
    const Bytes split_sst = record(0x00FC, Payload().u32(9).u32(9).string8(u"one").u16(7).u8(0).compressed(u"tw")) +
                            record(0x003C, Payload().u8(0).compressed(u"o two").string8(u"三"));
    const Bytes font = record(
        0x0031, Payload().u16(200).u16(0).u16(0x7FFF).u16(400).u16(0).u8(0).u8(0).u8(0).u8(0).string8(u"Arial", 1));
    const Bytes window2 = record(0x023E, Payload().u16(0x06B6).u16(0).u16(0).u16(64).u16(0).u16(0).u32(0));
    // Each entry gives a name, the BIFF version, the stream and the expected grid. For example, a
    // unique count of 1, though too small, still lets LABELSST indices 2 and 0 read "c" and "a".
    return {
        {"SST unique count larger than its strings",
         8,
         book(sst({u"a", u"b"}, 5) + xfs(), labelsst(0, 0, 1, 0) + labelsst(0, 1, 1, 1)),
         {{"a", "b"}}},
        {"SST unique count smaller than its strings",
         8,
         book(sst({u"a", u"b", u"c"}, 1) + xfs(), labelsst(0, 0, 1, 2) + labelsst(1, 0, 1, 0)),
         {{"c"}, {"a"}}},
        {"SST unique count wrong, strings go on in CONTINUE",
         8,
         book(split_sst + xfs(), labelsst(0, 0, 1, 0) + labelsst(0, 1, 1, 1) + labelsst(0, 2, 1, 2)),
         {{"one", "two two", "三"}}},
        {"FORMAT cut short leaves its cells General numbers",
         8,
         book(resized(format8(164, u"yyyy-mm-dd"), 6) + resized(format8(14, u"yyyy-mm-dd"), 5) + xfs(),
              number(0, 0, 3, 45000) + number(0, 1, 2, 45000)),
         {{"45000", "45000"}}},
        {"FORMAT with bytes after its code, FONT and WINDOW2 short or long",
         8,
         book(resized(font, 10) + resized(font, font.size() - 4, 6) + resized(format8(164, u"yyyy-mm-dd"), 5 + 10, 4) +
                  xfs(),
              resized(window2, 10) + number(0, 0, 3, 45000) + resized(window2, window2.size() - 4, 2)),
         {{"2023-03-15"}}},
        {"XF short: without its type word a cell XF, without its format General",
         8,
         book(xf(0, true) + resized(xf(14), 4) + resized(xf(14), 2) + resized(xf(14), 20, 4),
              number(0, 0, 1, 45000) + number(0, 1, 2, 45000) + number(0, 2, 3, 45000)),
         {{"2023-03-15", "45000", "2023-03-15"}}},
        {"CODEPAGE and DATEMODE empty: the defaults",
         5,
         workbook_stream(5, record(0x0042, {}) + record(0x0022, {}) + xf(0, true) + xf(14),
                         {{u"Sheet1", 0, worksheet, label5(0, 0, "\xe9t\xe9") + number(0, 1, 1, 45000)}}),
         {{"été", "2023-03-15"}}},
        {"BOUNDSHEET without its type byte",
         8,
         [] {
             // The single BOUNDSHEET is rebuilt with only its 4-byte position as data, and that
             // position is lowered by the number of bytes removed.
             Bytes stream = workbook_stream(8, xfs(), {{u"Sheet1", 0, worksheet, number(0, 0, 1, 7)}});
             // The BOUNDSHEET after the globals' BOF and the XFs: keep its position, drop the rest.
             const std::size_t at = 20 + 4 * 24;
             const Bytes position(stream.begin() + static_cast<std::ptrdiff_t>(at) + 4,
                                  stream.begin() + static_cast<std::ptrdiff_t>(at) + 8);
             // Only the low length byte is read, which holds the whole length while the record is
             // under 256 bytes.
             const auto length = std::to_integer<std::size_t>(stream[at + 2]);
             Bytes shortened(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(at));
             shortened += record(0x0085, position);
             shortened.insert(shortened.end(), stream.begin() + static_cast<std::ptrdiff_t>(at + 4 + length),
                              stream.end());
             // The sheet moved back by what was dropped.
             const std::uint32_t old_position =
                 std::to_integer<std::uint32_t>(position[0]) | (std::to_integer<std::uint32_t>(position[1]) << 8U);
             // The new record is length - 4 bytes shorter, so a sheet at 160 behind a BOUNDSHEET
             // with 14 data bytes moves to 150. Only the low two position bytes are rewritten.
             const std::uint32_t new_position = old_position - static_cast<std::uint32_t>(length - 4);
             shortened[at + 4] = static_cast<std::byte>(new_position & 0xFFU);
             shortened[at + 5] = static_cast<std::byte>(new_position >> 8U);
             return shortened;
         }(),
         {{"7"}}},
        {"FORMULA under the older number 0x0206", 8, formulas_under(0x02), {{"2.5", "结果"}, {"TRUE", "2023-03-15"}}},
        {"FORMULA under the older number 0x0406", 8, formulas_under(0x04), {{"2.5", "结果"}, {"TRUE", "2023-03-15"}}},
        {"LABEL and STRING of no characters without their option byte",
         8,
         book(xfs(), record(0x0204, Payload().u16(0).u16(0).u16(15).u16(0)) + number(0, 1, 1, 5) +
                         formula_special(1, 0, 0) + record(0x0207, Payload().u16(0)) + number(1, 1, 1, 6)),
         {{"", "5"}, {"", "6"}}},
        {"SST whose last string has no characters and no option byte",
         8,
         book(record(0x00FC, Payload().u32(2).u32(2).string8(u"a").u16(0)) + xfs(),
              labelsst(0, 0, 1, 0) + labelsst(0, 1, 1, 1) + number(0, 2, 1, 3)),
         {{"a", "", "3"}}},
        {"BOUNDSHEET positions 20 bytes past the sheets' BOF",
         8,
         sheet_positions_moved(two_sheets(), 20),
         {{"1"}, {"2"}}},
        {"BOUNDSHEET positions 7 bytes before the sheets' BOF",
         8,
         sheet_positions_moved(two_sheets(), -7),
         {{"1"}, {"2"}}},
        {"cells before the first ROW, ROW records that disagree, DIMENSIONS two bytes long",
         8,
         book(xfs(), resized(dimensions(0, 1, 0, 1), 14, 2) + number(0, 0, 1, 1) + row(3, 0, 1) + row(1, 5, 6) +
                         number(1, 0, 1, 2) + number(1, 3, 1, 3) + number(2, 1, 1, 4)),
         {{"1", "", "", ""}, {"2", "", "", "3"}, {"", "4", "", ""}}},
        {"no DIMENSIONS, ROW after its cells",
         8,
         book(xfs(), number(0, 1, 1, 5) + row(0, 1, 2) + number(2, 0, 1, 6) + row(2, 0, 1)),
         {{"", "5"}, {"", ""}, {"6", ""}}},
    };
}

}  // namespace xls_test

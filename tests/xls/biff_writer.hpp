// Builds binary workbooks record by record and wraps them into a compound file,
// so that tests can make exactly the case they need, damage included.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace xls_test {

using Bytes = std::vector<std::byte>;

// A record's payload, field by field, little-endian.
class Payload {
public:
    Payload& u8(unsigned value);
    Payload& u16(unsigned value);
    Payload& u32(std::uint32_t value);
    Payload& f64(double value);
    Payload& raw(std::string_view bytes);
    Payload& raw(const Bytes& bytes);
    // Characters only: one byte each (compressed) or two (UTF-16).
    Payload& compressed(std::u16string_view text);
    Payload& utf16(std::u16string_view text);
    // A BIFF8 string: count (1 or 2 bytes), flag byte, characters; compressed
    // when every character fits in one byte.
    Payload& string8(std::u16string_view text, int count_size = 2);
    // A BIFF5 string: count (1 or 2 bytes), then the bytes as they are.
    Payload& string5(std::string_view bytes, int count_size = 2);

    const Bytes& bytes() const { return bytes_; }
    operator const Bytes&() const { return bytes_; }  // NOLINT(google-explicit-constructor)

private:
    Bytes bytes_;
};

Bytes record(std::uint16_t type, const Bytes& payload);
Bytes operator+(Bytes left, const Bytes& right);
// Appends in place: records gathered in a loop cost what they hold, not its square.
Bytes& operator+=(Bytes& left, const Bytes& right);

// Records.
Bytes bof(int biff, std::uint16_t substream);
Bytes eof();
Bytes codepage(std::uint16_t value);
Bytes datemode(bool date1904);
Bytes filepass();
Bytes xf(std::uint16_t format, bool style = false);
// A BIFF5 FONT record (Arial, 10 points) with this character set.
Bytes font5(unsigned charset);
Bytes format8(std::uint16_t id, std::u16string_view code);
Bytes format5(std::uint16_t id, std::string_view code);
// One SST record (no CONTINUE) with the strings; `count` defaults to their number.
Bytes sst(const std::vector<std::u16string>& strings, std::uint32_t count = UINT32_MAX);
Bytes wsbool(bool dialog);

Bytes number(unsigned row, unsigned column, unsigned xf, double value);
Bytes rk(unsigned row, unsigned column, unsigned xf, std::uint32_t value);
Bytes mulrk(unsigned row, unsigned first_column, const std::vector<std::pair<unsigned, std::uint32_t>>& cells);
Bytes labelsst(unsigned row, unsigned column, unsigned xf, std::uint32_t index);
Bytes label8(unsigned row, unsigned column, std::u16string_view text);
Bytes label5(unsigned row, unsigned column, std::string_view bytes);
Bytes boolerr(unsigned row, unsigned column, unsigned value, bool error);
Bytes blank(unsigned row, unsigned column);
Bytes mulblank(unsigned row, unsigned first_column, unsigned count);
Bytes formula_number(unsigned row, unsigned column, unsigned xf, double value);
// A FORMULA whose cached result is no number: 0 text (a STRING record follows),
// 1 boolean, 2 error, 3 empty text; `value` is the boolean or the error code.
Bytes formula_special(unsigned row, unsigned column, unsigned kind, unsigned value = 0);
Bytes string8(std::u16string_view text);

// RK values in each of the four encodings.
std::uint32_t rk_integer(std::int32_t value);
std::uint32_t rk_integer_x100(std::int32_t hundredths);
std::uint32_t rk_double(double value);  // value's low 34 bits must be zero
std::uint32_t rk_double_x100(double value_times_100);

struct Sheet {
    std::u16string name = u"Sheet1";
    std::uint8_t listed_type = 0;      // BOUNDSHEET: 0 worksheet or dialog, 2 chart, ...
    std::uint16_t substream = 0x0010;  // BOF: worksheet 0x0010, chart 0x0020, macro 0x0040
    Bytes records;                     // between the sheet's BOF and EOF
};

// BOF, `globals`, one BOUNDSHEET per sheet (pointing at it), EOF, then the sheets.
Bytes workbook_stream(int biff, const Bytes& globals, const std::vector<Sheet>& sheets);

struct StreamSpec {
    std::u16string name;
    Bytes data;
};

// A compound file and where its parts lie, for tests that damage it.
struct CompoundFile {
    Bytes bytes;
    std::uint32_t sector_size = 512;
    std::vector<std::uint32_t> fat_sectors;
    std::uint32_t directory_sector = 0;        // first; the directory is contiguous
    std::vector<std::uint32_t> stream_starts;  // first sector, or mini sector for a small stream

    std::size_t sector_offset(std::uint32_t sector) const { return (std::size_t{sector} + 1) * sector_size; }
    std::size_t directory_entry_offset(std::uint32_t id) const { return sector_offset(directory_sector) + 128 * id; }
    void set_fat_entry(std::uint32_t index, std::uint32_t value);
    void set_u32(std::size_t offset, std::uint32_t value);
};

// Streams of 4096 bytes and more go into regular sectors, smaller ones into the
// mini stream. Directory entry 0 is the root, entry i + 1 the i-th stream.
// `sector_size` is 512 (version 3) or 4096 (version 4).
CompoundFile build_compound_file(const std::vector<StreamSpec>& streams, std::uint32_t sector_size = 512);

// A compound file of one "Workbook" stream as some writers lay it out: the
// stream's sectors (or the mini stream's, for a small stream) last, and the file
// cut where the stream's bytes end, short of a whole sector.
Bytes workbook_last_and_cut(const Bytes& stream, std::uint32_t sector_size = 512);

// The usual case: one workbook stream named "Workbook" (BIFF8) or "Book" (BIFF5).
Bytes xls_file(int biff, const Bytes& globals, const std::vector<Sheet>& sheets, std::uint32_t sector_size = 512);

}  // namespace xls_test

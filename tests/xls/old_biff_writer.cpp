/*
 * Builds the byte records of Excel 2.x to 4.0 streams for the reader's tests. Each builder fills a
 * Payload and wraps it with record() under its type number, and the BIFF2 cell builders share
 * cell2's seven-byte header. worksheet_file and biff4_workbook put the records between BOF and EOF
 * as substreams. renumbered lets a record built by the BIFF5-layout helpers pass as the BIFF3 or
 * BIFF4 FORMULA.
 */
#include "xls/old_biff_writer.hpp"

namespace xls_test {

namespace {

constexpr std::uint16_t bundlesheet = 0x008F;

// Row and column take two bytes each, then three attribute bytes with the format in the middle
// one, seven bytes in all; callers append the value to the returned payload.
Payload cell2(unsigned row, unsigned column, unsigned format) {
    Payload payload;
    payload.u16(row).u16(column).u8(0).u8(format).u8(0);
    return payload;
}

// The BUNDLESHEET form written just before a sheet's BOF: the substream's byte size, then the name
// behind a one-byte count, as string3's two-byte count is the same call with 2.
Bytes name_record(std::uint32_t size, std::string_view name) {
    return record(bundlesheet, Payload().u32(size).string5(name, 1));
}

}  // namespace

Bytes integer2(unsigned row, unsigned column, unsigned format, unsigned value) {
    return record(0x0002, cell2(row, column, format).u16(value));
}

Bytes number2(unsigned row, unsigned column, unsigned format, double value) {
    return record(0x0003, cell2(row, column, format).f64(value));
}

Bytes label2(unsigned row, unsigned column, std::string_view bytes) {
    return record(0x0004, cell2(row, column, 0).string5(bytes, 1));
}

// The flag byte is 1 for an error and 0 for a boolean, so boolerr2(1, 0, 1, false) reads as TRUE
// and boolerr2(1, 1, 0x07, true) as an error code.
Bytes boolerr2(unsigned row, unsigned column, unsigned value, bool error) {
    return record(0x0005, cell2(row, column, 0).u8(value).u8(error ? 1 : 0));
}

Bytes formula2_number(unsigned row, unsigned column, unsigned format, double value) {
    // Result, recalculation flag, the expression's size and a constant number (tNum).
    return record(0x0006, cell2(row, column, format).f64(value).u8(0).u8(9).u8(0x1F).f64(value));
}

// Eight result bytes (kind, 0, value, 0, then 0 and 0xFFFF in the last four), a flag byte and an
// expression size of 0; the 0xFFFF ending marks the result as something other than a number.
Bytes formula2_special(unsigned row, unsigned column, unsigned kind, unsigned value) {
    return record(0x0006, cell2(row, column, 0).u8(kind).u8(0).u8(value).u8(0).u16(0).u16(0xFFFF).u8(0).u8(0));
}

Bytes string2(std::string_view bytes) {
    return record(0x0007, Payload().string5(bytes, 1));
}

Bytes blank2(unsigned row, unsigned column) {
    return record(0x0001, cell2(row, column, 0));
}

// The type is the record's first two bytes, low byte first: 0x0406 becomes 0x06 then 0x04. at()
// throws on a record shorter than two bytes.
Bytes renumbered(Bytes record, std::uint16_t type) {
    record.at(0) = static_cast<std::byte>(type & 0xFFU);
    record.at(1) = static_cast<std::byte>(type >> 8U);
    return record;
}

Bytes string3(std::string_view bytes) {
    return record(0x0207, Payload().string5(bytes, 2));
}

// Any version other than 4 takes the short form without the number field.
Bytes format_old(int biff, std::string_view code, std::uint16_t number_field) {
    if (biff == 4) {
        return record(0x041E, Payload().u16(number_field).string5(code, 1));
    }
    return record(0x001E, Payload().string5(code, 1));
}

// The type byte 0xF5 has bit 2 (value 4) set and 0x01 does not, which is what separates a style XF
// from a cell XF here.
Bytes xf_old(int biff, unsigned format, bool style) {
    if (biff == 2) {
        // Font, unused, format and protection, alignment.
        return record(0x0043, Payload().u8(0).u8(0).u8(format).u8(0));
    }
    // Font, format, type and protection (bit 2: a style XF), then layout.
    const unsigned type = style ? 0xF5 : 0x01;
    if (biff == 3) {
        return record(0x0243, Payload().u8(0).u8(format).u8(type).u8(0).raw(std::string(8, '\0')));
    }
    return record(0x0443, Payload().u8(0).u8(format).u8(type).u8(style ? 0xFF : 0).raw(std::string(8, '\0')));
}

Bytes worksheet_file(int biff, const Bytes& records) {
    return bof(biff, 0x0010) + records + eof();
}

// Globals always come first; only the place of each sheet's BUNDLESHEET depends on the layout.
Bytes biff4_workbook(const Bytes& globals, const std::vector<OldSheet>& sheets, NameLayout layout) {
    Bytes names;
    Bytes substreams;
    for (const OldSheet& sheet : sheets) {
        const Bytes substream = bof(4, sheet.substream) + sheet.records + eof();
        // Here the name record goes into the substream run itself, so its size field must be the
        // length of the BOF-to-EOF block built just above.
        if (layout == NameLayout::before_each_sheet) {
            substreams += name_record(static_cast<std::uint32_t>(substream.size()), sheet.name);
        } else {
            // Positions are not filled in: the reader takes the sheets in order.
            names += record(bundlesheet, Payload().u32(0).u16(0).string5(sheet.name, 1));
        }
        substreams += substream;
    }
    // 0x0100 is the globals BOF type, as against 0x0010 for each worksheet substream.
    return bof(4, 0x0100) + globals + names + eof() + substreams;
}

}  // namespace xls_test

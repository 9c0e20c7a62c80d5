// Number formats, XF records, code page and date system of a BIFF2-4 stream.
// These versions keep them in each sheet's own substream (and a BIFF4 workbook
// may have some in its globals), and number their FORMAT records in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "workbook/number_format.hpp"

namespace workbook::xls {

struct OldStyles {
    explicit OldStyles(int biff);

    std::optional<int> codepage;
    std::optional<bool> date1904;
    std::vector<FormatClass> formats;  // by format index: the version's built-in ones, then the file's
    struct Xf {
        std::uint8_t format;
        bool style;
    };
    std::vector<Xf> xfs;  // BIFF3 and BIFF4; BIFF2 cells name their format themselves

    FormatClass format_class(std::size_t index) const {
        return index < formats.size() ? formats[index] : FormatClass::general;
    }
};

// Reads the style records of the substream whose BOF is at `position` into
// `styles`: its FORMAT records replace formats from index 0 on, its XF records
// the XF list; a CODEPAGE or DATEMODE record overrides. Throws Error: encrypted
// at a FILEPASS, unsupported for a code page that cannot be decoded.
void read_old_styles(std::span<const std::byte> stream, std::size_t position, OldStyles& styles);

}  // namespace workbook::xls

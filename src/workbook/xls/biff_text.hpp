// BIFF strings as UTF-8: UTF-16 (compressed or not) in BIFF8, bytes in the
// workbook's code page in BIFF5/7.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "workbook/xls/record_reader.hpp"

namespace workbook::xls {

// The code page that a CODEPAGE record's value stands for (the Mac and ANSI
// aliases 32768 and 32769 become 10000 and 1252).
int normalize_codepage(std::uint16_t value);

// The "unsupported" error of text in a code page that cannot be decoded here.
Error undecodable_codepage(int codepage);

// Bytes in a Windows code page as UTF-8. Plain ASCII is copied as it is; a code
// page that cannot be converted is the "unsupported" error, never a guess.
void append_codepage_text(std::string& out, int codepage, std::string_view bytes);

class TextDecoder {
public:
    // `biff` is 5 (byte strings) or 8 (UTF-16 strings).
    explicit TextDecoder(int biff) : biff_(biff) {}

    int biff() const noexcept { return biff_; }
    void set_codepage(int codepage) { codepage_ = codepage; }

    // A string with a character count of `count_size` bytes (1 or 2): in BIFF8
    // followed by a flag byte, in BIFF5 by bytes in the code page. Appends UTF-8.
    // A string of no characters may lack its flag byte at the end of a record.
    void read_string(ContinuedReader& in, int count_size, std::string& out);
    // A BIFF8 shared string; its formatting runs and phonetic data are skipped.
    void read_shared_string(ContinuedReader& in, std::string& out);

private:
    int biff_;
    int codepage_ = 1252;
    std::u16string units_;  // reused between strings
    std::string bytes_;
};

}  // namespace workbook::xls

// Workbooks encrypted the way spreadsheet programs save them: with the default
// password (a workbook with only a password to modify) they read as if plain,
// with any other password they stay "encrypted".
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "workbook/xls/crypto_primitives.hpp"
#include "xls/biff_encryptor.hpp"
#include "xls/biff_writer.hpp"
#include "xls/read_helpers.hpp"

namespace xls_test {
namespace {

using workbook::ErrorKind;

// Writes two lowercase hex digits per byte, high nibble first, so the byte 0x9A becomes "9a"; the
// known-answer checks below compare digests through it.
std::string hex(std::span<const std::byte> bytes) {
    std::string text;
    for (const std::byte byte : bytes) {
        constexpr std::string_view digits = "0123456789abcdef";
        text += digits[std::to_integer<unsigned>(byte) >> 4U];
        text += digits[std::to_integer<unsigned>(byte) & 0xFU];
    }
    return text;
}

// Globals with an SST that goes on in a CONTINUE record, and cells enough for
// several 1024-byte blocks, a chart sheet first and the worksheet's position in BOUNDSHEET.
Bytes globals(int biff) {
    // The XF indices matter to the cells below: index 0 is a style XF, index 1 is plain, and index
    // 2 carries format 14, under which column B's numbers are expected as dates.
    Bytes globals = xf(0, true) + xf(0) + xf(14);
    if (biff == 8) {
        // Only BIFF8 gets an SST. Its second string claims 5 characters, gives "ab" here and the
        // other "cde" in the CONTINUE record, so it reads as "abcde".
        globals += record(0x00FC, Payload().u32(2).u32(2).string8(u"中文").u16(5).u8(0).compressed(u"ab")) +
                   record(0x003C, Payload().u8(0).compressed(u"cde"));
    }
    return globals;
}

std::vector<Sheet> sheets(int biff) {
    Bytes cells;
    for (unsigned row = 0; row < 200; ++row) {
        // Each of the 200 rows gives column A the number row + 0.5 under XF 1, and column B the RK
        // integer 45000 + row under the date XF. Row 0 thus holds 0.5 and 45000, which reads as
        // 2023-03-15.
        cells += number(row, 0, 1, row + 0.5) + rk(row, 1, 2, rk_integer(45000 + static_cast<int>(row)));
    }
    // Text goes into column C of rows 0 to 2 in BIFF8, as two SST indices and an inline label. In
    // BIFF5, which has no SST, only row 0 gets a byte-string label.
    cells = cells +
            (biff == 8 ? labelsst(0, 2, 1, 0) + labelsst(1, 2, 1, 1) + label8(2, 2, u"标签") : label5(0, 2, "text"));
    // The chart sheet comes first with a cell of its own. The 200-row expectation below holds only
    // because the grid read is the worksheet's, not the chart's.
    return {{u"Chart1", 2, 0x0020, number(0, 0, 1, 99)}, {u"Sheet1", 0, 0x0010, cells}};
}

Grid plain_grid(int biff) {
    return read_grid(xls_file(biff, globals(biff), sheets(biff)));
}

struct Case {
    const char* name;
    EncryptionSetup setup;
};

std::vector<Case> every_method() {
    return {
        {"XOR obfuscation", {Encryption::xor_obfuscation}},
        {"XOR obfuscation in BIFF5", {.method = Encryption::xor_obfuscation, .biff = 5}},
        {"RC4", {Encryption::rc4}},
        {"RC4 CryptoAPI 2.2, 40-bit key", {.method = Encryption::rc4_cryptoapi, .key_bits = 40, .major_version = 2}},
        {"RC4 CryptoAPI 3.2, 56-bit key", {.method = Encryption::rc4_cryptoapi, .key_bits = 56, .major_version = 3}},
        {"RC4 CryptoAPI 4.2, 128-bit key", {.method = Encryption::rc4_cryptoapi, .key_bits = 128, .major_version = 4}},
    };
}

TEST(xls_encryption, DefaultPasswordReadsAsThePlainWorkbook) {
    for (const Case& c : every_method()) {
        SCOPED_TRACE(c.name);
        const Grid expected = plain_grid(c.setup.biff);
        ASSERT_EQ(expected.size(), 200U);
        EXPECT_EQ(expected[0][1], "2023-03-15");
        // The plain and the encrypted file come from the same globals and sheets for this setup's
        // BIFF, so any difference in the grids comes from decryption.
        const Bytes file = encrypted_xls_file(c.setup, globals(c.setup.biff), sheets(c.setup.biff));
        // A thrown workbook::Error becomes a non-fatal failure, so the loop still tries the
        // remaining methods.
        try {
            EXPECT_EQ(read_grid(file), expected);
        } catch (const workbook::Error& error) {
            ADD_FAILURE() << error.message();
        }
    }
}

TEST(xls_encryption, OtherPasswordStaysEncryptedAndSaysSo) {
    // Taken by value so that each password can be written into this method's own setup.
    for (Case c : every_method()) {
        // Every one of these passwords must leave each method's workbook encrypted, with the same
        // open-password message.
        for (const std::string_view password : {"secret", "VelvetSweatshoq", "velvetsweatshop"}) {
            SCOPED_TRACE(std::string(c.name) + " with " + std::string(password));
            c.setup.password = password;
            const auto error = read_error(encrypted_xls_file(c.setup, globals(c.setup.biff), sheets(c.setup.biff)));
            ASSERT_TRUE(error) << "read without an error";
            EXPECT_EQ(error->kind(), ErrorKind::encrypted);
            EXPECT_NE(error->message().find("受密码保护，无法读取：工作簿设有打开密码"), std::string::npos)
                << error->message();
        }
    }
}

TEST(xls_encryption, UnknownMethodOrShortFilepassStaysEncrypted) {
    // These are FILEPASS records the reader cannot use: an unknown type, an unknown RC4 version,
    // one too short for its fields, a CryptoAPI one naming another algorithm, and one with no
    // data. Each must give encrypted, not damaged.
    const std::vector<std::pair<const char*, Bytes>> cases{
        {"type 2", record(0x002F, Payload().u16(2).u16(0).u16(0))},
        {"RC4 version 5.2", record(0x002F, Payload().u16(1).u16(5).u16(2).raw(std::string(200, '\0')))},
        {"RC4 cut short", record(0x002F, Payload().u16(1).u16(1).u16(1).raw(std::string(20, '\x11')))},
        {"CryptoAPI with AES",
         [] {
             Bytes bytes = filepass_record({Encryption::rc4_cryptoapi});
             bytes[4 + 2 + 4 + 8 + 8] = std::byte{0x10};  // AlgID 0x6610
             bytes[4 + 2 + 4 + 8 + 9] = std::byte{0x66};
             return bytes;
         }()},
        {"empty", record(0x002F, {})},
    };
    for (const auto& [name, filepass] : cases) {
        SCOPED_TRACE(name);
        const auto error = read_error(xls_file(8, filepass + globals(8), sheets(8)));
        ASSERT_TRUE(error) << "read without an error";
        EXPECT_EQ(error->kind(), ErrorKind::encrypted);
        EXPECT_NE(error->message().find("打开密码"), std::string::npos) << error->message();
        ASSERT_FALSE(error->trace().empty());
        // The first trace entry must name the FILEPASS record itself.
        EXPECT_EQ(error->trace().front().rfind("record 0x002F", 0), 0U) << error->trace().front();
    }
}

TEST(xls_encryption, StreamCutShortInARecordIsDamaged) {
    Bytes whole = workbook_stream(8, filepass_record({Encryption::rc4}) + globals(8), sheets(8));
    // Record starts are gathered from the plain stream, stepping by each record's little-endian
    // length field, before encrypt_after_filepass runs on it.
    std::vector<std::size_t> record_starts;
    for (std::size_t at = 0; at + 4 <= whole.size(); at += 4 + (std::to_integer<std::size_t>(whole[at + 2]) |
                                                                (std::to_integer<std::size_t>(whole[at + 3]) << 8U))) {
        record_starts.push_back(at);
    }
    encrypt_after_filepass(whole, {Encryption::rc4});
    // Each cut in the last 100 bytes that falls inside a record must read as damaged. A cut
    // exactly at a record start ends the stream between records, which is a different case, so
    // those cuts are skipped.
    for (std::size_t size = whole.size() - 100; size < whole.size(); ++size) {
        if (std::find(record_starts.begin(), record_starts.end(), size) != record_starts.end()) {
            continue;
        }
        SCOPED_TRACE(size);
        const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        // The cut stream is wrapped in a fresh compound file, so the container is whole and only
        // the workbook stream is short.
        const auto error = read_error(build_compound_file({{u"Workbook", cut}}).bytes);
        ASSERT_TRUE(error) << "read without an error";
        EXPECT_EQ(error->kind(), ErrorKind::damaged) << error->message();
    }
}

// 0x9A0A is the verifier that spreadsheet programs store for the default password.
TEST(xls_encryption, XorFilepassOfTheDefaultPasswordCarriesItsKnownVerifier) {
    const Bytes filepass = filepass_record({Encryption::xor_obfuscation});
    // The record is four header bytes and six data bytes, and the verifier is the data's last two
    // bytes, read little-endian.
    ASSERT_EQ(filepass.size(), 4U + 6U);
    EXPECT_EQ(std::to_integer<unsigned>(filepass[8]) | (std::to_integer<unsigned>(filepass[9]) << 8U), 0x9A0AU);
}

// The primitives are Nettle's; these known answers check that they are wired right.
TEST(xls_encryption, PrimitivesGiveTheirKnownAnswers) {
    const Bytes abc = Payload().raw("abc").bytes();
    // Known-answer vectors for MD5, SHA-1 and RC4 test the primitives apart from the file handling
    // tested above.
    EXPECT_EQ(hex(workbook::xls::md5(abc)), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(hex(workbook::xls::sha1(abc)), "a9993e364706816aba3e25717850c26c9cd0d89d");
    Bytes data = Payload().raw("Plaintext").bytes();
    workbook::xls::rc4_apply(Payload().raw("Key").bytes(), data);
    EXPECT_EQ(hex(data), "bbf316e8d940af0ad3");
}

}  // namespace
}  // namespace xls_test

// Encrypts a workbook stream that biff_writer built, as a spreadsheet program
// does when it saves with a password, following the published algorithms
// ([MS-XLS] 2.2.10, [MS-OFFCRYPTO] 2.3.5 to 2.3.7). Only the hash and RC4
// primitives come from the reader's library.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "xls/biff_writer.hpp"

namespace xls_test {

enum class Encryption {
    xor_obfuscation,
    rc4,            // FILEPASS type 1, version 1.1
    rc4_cryptoapi,  // FILEPASS type 1, version 2.2 to 4.2
};

// The password that a workbook with only a password to modify is encrypted with.
inline constexpr std::string_view default_password = "VelvetSweatshop";

struct EncryptionSetup {
    Encryption method = Encryption::rc4;
    std::string_view password = default_password;
    std::uint32_t key_bits = 128;     // RC4 CryptoAPI: 40 to 128
    std::uint16_t major_version = 4;  // RC4 CryptoAPI: 2 to 4
    int biff = 8;                     // XOR obfuscation also in BIFF5, whose FILEPASS has no type field
};

// The FILEPASS record for `setup`, with a fixed salt.
Bytes filepass_record(const EncryptionSetup& setup);

// Encrypts, in place, the data of every record after the stream's FILEPASS record.
void encrypt_after_filepass(Bytes& stream, const EncryptionSetup& setup);

// A workbook stream with FILEPASS first among the globals, encrypted.
Bytes encrypted_workbook_stream(const EncryptionSetup& setup, const Bytes& globals, const std::vector<Sheet>& sheets);

// That stream in a compound file.
Bytes encrypted_xls_file(const EncryptionSetup& setup, const Bytes& globals, const std::vector<Sheet>& sheets);

}  // namespace xls_test

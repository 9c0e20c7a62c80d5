#include "xls/biff_encryptor.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <stdexcept>
#include <string>

#include "workbook/xls/crypto_primitives.hpp"

namespace xls_test {

namespace {

// Bytes of the stream covered by one RC4 key before the block number moves on.
constexpr std::size_t block_size = 1024;

// Little-endian, as record types and sizes are stored.
std::uint16_t read_u16(const Bytes& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(std::to_integer<unsigned>(bytes[at]) |
                                      (std::to_integer<unsigned>(bytes[at + 1]) << 8U));
}

// A fixed 16-byte salt, byte i being 0x30 + 7 * i, so built files are the same on every run.
Bytes salt() {
    Bytes bytes;
    for (unsigned i = 0; i < 16; ++i) {
        bytes.push_back(static_cast<std::byte>(0x30 + 7 * i));
    }
    return bytes;
}

// The verifier is 16 bytes, which filepass_record relies on when it puts the hash size after the
// 16th encrypted byte.
Bytes verifier() {
    return Payload().raw("test verifier 16").bytes();
}

// Each byte becomes one 16-bit code unit, so only single-byte characters come out as proper
// UTF-16.
Bytes utf16le(std::string_view text) {
    Payload payload;
    for (const char c : text) {
        payload.u16(static_cast<unsigned char>(c));
    }
    return payload.bytes();
}

Bytes u32_bytes(std::uint32_t value) {
    return Payload().u32(value).bytes();
}

template <std::size_t N>
Bytes as_bytes(const std::array<std::byte, N>& digest, std::size_t count = N) {
    return {digest.begin(), digest.begin() + static_cast<std::ptrdiff_t>(count)};
}

Bytes rc4(const Bytes& key, Bytes data) {
    workbook::xls::rc4_apply(key, data);
    return data;
}

// [MS-OFFCRYPTO] 2.3.6.2: MD5 of the password, its first 40 bits with the salt
// sixteen times, MD5 of that, its first 40 bits with the block number.
Bytes rc4_key(std::string_view password, std::uint32_t block) {
    // Only the first five bytes of the password's MD5 are used.
    const Bytes h0 = as_bytes(workbook::xls::md5(utf16le(password)), 5);
    Bytes intermediate;
    for (int i = 0; i < 16; ++i) {
        // Sixteen rounds of five hash bytes plus the 16-byte salt make 336 bytes.
        intermediate += h0 + salt();
    }
    const Bytes h1 = as_bytes(workbook::xls::md5(intermediate), 5);
    // The block number is appended as four little-endian bytes, and the whole 16-byte MD5 is the
    // key.
    return as_bytes(workbook::xls::md5(h1 + u32_bytes(block)));
}

// [MS-OFFCRYPTO] 2.3.5.2: SHA-1 of salt and password, then with the block number;
// a 40-bit key is padded with zero bytes to 128 bits.
Bytes cryptoapi_key(const EncryptionSetup& setup, std::uint32_t block) {
    const Bytes h0 = as_bytes(workbook::xls::sha1(salt() + utf16le(setup.password)));
    // key_bits / 8 bytes of the digest: 5 for 40 bits, 16 for 128.
    Bytes key = as_bytes(workbook::xls::sha1(h0 + u32_bytes(block)), setup.key_bits / 8);
    if (setup.key_bits == 40) {
        // resize pads the 5 bytes with zero bytes up to 16.
        key.resize(16);
    }
    return key;
}

Bytes block_key(const EncryptionSetup& setup, std::uint32_t block) {
    return setup.method == Encryption::rc4 ? rc4_key(setup.password, block) : cryptoapi_key(setup, block);
}

// [MS-OFFCRYPTO] 2.3.7.1.
std::uint16_t xor_verifier(std::string_view password) {
    // The password's length goes first as one byte, then its bytes.
    std::string array(1, static_cast<char>(password.size()));
    array += password;
    unsigned verifier = 0;
    // Runs from the last byte to the first; each step shifts left within 15 bits, brings bit 14
    // round to bit 0 and xors the byte in.
    for (std::size_t i = array.size(); i-- > 0;) {
        const unsigned intermediate1 = (verifier & 0x4000U) == 0 ? 0 : 1;
        const unsigned intermediate2 = (verifier * 2) & 0x7FFFU;
        verifier = (intermediate1 | intermediate2) ^ static_cast<unsigned char>(array[i]);
    }
    return static_cast<std::uint16_t>(verifier ^ 0xCE4BU);
}

// [MS-OFFCRYPTO] 2.3.7.2, CreateXorKey_Method1.
std::uint16_t xor_key(std::string_view password) {
    static constexpr std::array<std::uint16_t, 15> initial_code{0xE1F0, 0x1D0F, 0xCC9C, 0x84C0, 0x110C,
                                                                0x0E10, 0xF1CE, 0x313E, 0x1872, 0xE139,
                                                                0xD40F, 0x84F9, 0x280C, 0xA96A, 0x4EC3};
    static constexpr std::array<std::uint16_t, 105> xor_matrix{
        0xAEFC, 0x4DD9, 0x9BB2, 0x2745, 0x4E8A, 0x9D14, 0x2A09, 0x7B61, 0xF6C2, 0xFDA5, 0xEB6B, 0xC6F7, 0x9DCF, 0x2BBF,
        0x4563, 0x8AC6, 0x05AD, 0x0B5A, 0x16B4, 0x2D68, 0x5AD0, 0x0375, 0x06EA, 0x0DD4, 0x1BA8, 0x3750, 0x6EA0, 0xDD40,
        0xD849, 0xA0B3, 0x5147, 0xA28E, 0x553D, 0xAA7A, 0x44D5, 0x6F45, 0xDE8A, 0xAD35, 0x4A4B, 0x9496, 0x390D, 0x721A,
        0xEB23, 0xC667, 0x9CEF, 0x29FF, 0x53FE, 0xA7FC, 0x5FD9, 0x47D3, 0x8FA6, 0x0F6D, 0x1EDA, 0x3DB4, 0x7B68, 0xF6D0,
        0xB861, 0x60E3, 0xC1C6, 0x93AD, 0x377B, 0x6EF6, 0xDDEC, 0x45A0, 0x8B40, 0x06A1, 0x0D42, 0x1A84, 0x3508, 0x6A10,
        0xAA51, 0x4483, 0x8906, 0x022D, 0x045A, 0x08B4, 0x1168, 0x76B4, 0xED68, 0xCAF1, 0x85C3, 0x1BA7, 0x374E, 0x6E9C,
        0x3730, 0x6E60, 0xDCC0, 0xA9A1, 0x4363, 0x86C6, 0x1DAD, 0x3331, 0x6662, 0xCCC4, 0x89A9, 0x0373, 0x06E6, 0x0DCC,
        0x1021, 0x2042, 0x4084, 0x8108, 0x1231, 0x2462, 0x48C4};
    // The start value is chosen by the password's length; at() throws for an empty password or one
    // longer than 15.
    unsigned key = initial_code.at(password.size() - 1);
    // The last index of the 105-entry matrix; each character uses the next seven entries below, so
    // 15 characters use them all.
    unsigned element = 0x68;
    for (std::size_t i = password.size(); i-- > 0;) {
        unsigned char_bits = static_cast<unsigned char>(password[i]);
        // Looks at the character's low seven bits from bit 6 down, doubling so the next bit moves
        // into bit 6.
        for (int i = 0; i < 7; ++i) {
            if ((char_bits & 0x40U) != 0) {
                key ^= xor_matrix.at(element);
            }
            char_bits *= 2;
            --element;
        }
    }
    return static_cast<std::uint16_t>(key);
}

unsigned xor_ror(unsigned byte1, unsigned byte2) {
    // Rotates the xor of the two bytes right by one bit: 0x03 gives 0x81.
    const unsigned value = (byte1 ^ byte2) & 0xFFU;
    return ((value / 2) | (value * 128)) % 0x100;
}

// [MS-OFFCRYPTO] 2.3.7.2, CreateXorArray_Method1, step by step.
std::array<unsigned, 16> xor_array(std::string_view password) {
    static constexpr std::array<unsigned, 15> pad_array{0xBB, 0xFF, 0xFF, 0xBA, 0xFF, 0xFF, 0xB9, 0x80,
                                                        0x00, 0xBE, 0x0F, 0x00, 0xBF, 0x0F, 0x00};
    const unsigned key = xor_key(password);
    const unsigned high = key >> 8U;
    const unsigned low = key & 0xFFU;
    // Reads a password byte as unsigned so high bytes are not sign-extended.
    const auto at = [&](int index) { return static_cast<unsigned char>(password[static_cast<std::size_t>(index)]); };
    std::array<unsigned, 16> array{};
    int index = static_cast<int>(password.size());
    // For an odd length the slot just past the password gets the first pad byte, and the last
    // character is paired with the low key byte.
    if (index % 2 == 1) {
        array.at(index) = xor_ror(pad_array[0], high);
        --index;
        array.at(index) = xor_ror(at(static_cast<int>(password.size()) - 1), low);
    }
    // Fills downward two slots at a time: odd slots with the high key byte, even ones with the
    // low.
    while (index > 0) {
        --index;
        array.at(index) = xor_ror(at(index), high);
        --index;
        array.at(index) = xor_ror(at(index), low);
    }
    index = 15;
    // Fills the slots from the password's length up to 15 with pad bytes; for length 3, slots 15
    // down to 4 take pad bytes 12 down to 1.
    int pad_index = 15 - static_cast<int>(password.size());
    while (pad_index > 0) {
        array.at(index) = xor_ror(pad_array.at(pad_index), high);
        --index;
        --pad_index;
        array.at(index) = xor_ror(pad_array.at(pad_index), low);
        --index;
        --pad_index;
    }
    return array;
}

// Records of these types are never encrypted, however they occur after FILEPASS.
bool stays_plain(std::uint16_t type) {
    // BOF, FILEPASS, INTERFACEHDR, RRDHEAD, USREXCL, FILELOCK, RRDINFO.
    for (const std::uint16_t plain : {0x0809, 0x002F, 0x00E1, 0x0138, 0x0194, 0x0195, 0x0196}) {
        if (type == plain) {
            return true;
        }
    }
    return false;
}

}  // namespace

Bytes filepass_record(const EncryptionSetup& setup) {
    Payload payload;
    if (setup.method == Encryption::xor_obfuscation) {
        // The BIFF8 form has an extra leading zero field before key and verifier.
        if (setup.biff == 8) {
            payload.u16(0);
        }
        payload.u16(xor_key(setup.password)).u16(xor_verifier(setup.password));
        return record(0x002F, payload);
    }
    const Bytes plain_verifier = verifier();
    Bytes encrypted;
    if (setup.method == Encryption::rc4) {
        // The verifier and its hash are encrypted with block 0's key in one run, so the hash
        // continues the same key stream.
        encrypted = rc4(rc4_key(setup.password, 0), plain_verifier + as_bytes(workbook::xls::md5(plain_verifier)));
        payload.u16(1).u16(1).u16(1);
        payload.raw(salt());
    } else {
        // The hash here is a 20-byte SHA-1, making 36 encrypted bytes.
        encrypted = rc4(cryptoapi_key(setup, 0), plain_verifier + as_bytes(workbook::xls::sha1(plain_verifier)));
        Payload header;
        header.u32(0x04).u32(0).u32(0x6801).u32(0x8004).u32(setup.key_bits).u32(1).u32(0).u32(0);
        header.utf16(u"Microsoft Enhanced Cryptographic Provider v1.0").u16(0);
        // The header size is written before the header, so the header is built first.
        payload.u16(1).u16(setup.major_version).u16(2).u32(0x04).u32(static_cast<std::uint32_t>(header.bytes().size()));
        payload.raw(header.bytes()).u32(16).raw(salt());
    }
    for (std::size_t i = 0; i < encrypted.size(); ++i) {
        // The CryptoAPI form stores the hash size between the 16-byte encrypted verifier and the
        // encrypted hash.
        if (setup.method == Encryption::rc4_cryptoapi && i == 16) {
            payload.u32(20);
        }
        payload.u8(std::to_integer<unsigned>(encrypted[i]));
    }
    return record(0x002F, payload);
}

void encrypt_after_filepass(Bytes& stream, const EncryptionSetup& setup) {
    std::size_t at = 0;
    // Skips whole records, header and data, until the FILEPASS type.
    while (at + 4 <= stream.size() && read_u16(stream, at) != 0x002F) {
        at += 4 + read_u16(stream, at + 2);
    }
    if (at + 4 > stream.size()) {
        // Reached the end without a FILEPASS, so there is nothing to start encrypting after.
        throw std::invalid_argument("no FILEPASS record in the stream");
    }
    // The FILEPASS record itself stays plain.
    at += 4 + read_u16(stream, at + 2);

    // The RC4 key stream of the whole stream, block after block from the stream's start.
    Bytes key_stream;
    if (setup.method != Encryption::xor_obfuscation) {
        // Key bytes are indexed by absolute stream position, so bytes before FILEPASS use up key
        // stream too; a 2500-byte stream takes blocks 0 to 2.
        for (std::uint32_t block = 0; key_stream.size() < stream.size(); ++block) {
            key_stream += rc4(block_key(setup, block), Bytes(block_size));
        }
    }
    const std::array<unsigned, 16> array =
        setup.method == Encryption::xor_obfuscation ? xor_array(setup.password) : std::array<unsigned, 16>{};

    while (at + 4 <= stream.size()) {
        const std::uint16_t type = read_u16(stream, at);
        const std::size_t size = read_u16(stream, at + 2);
        const std::size_t data = at + 4;
        // Steps past the data first, so a skipped record still moves on to the next one.
        at = data + size;
        if (stays_plain(type)) {
            continue;
        }
        // BOUNDSHEET's first field, the sheet's position, stays plain.
        for (std::size_t p = type == 0x0085 ? data + 4 : data; p < data + size; ++p) {
            if (setup.method == Encryption::xor_obfuscation) {
                const auto value = std::to_integer<unsigned>(stream[p]);
                // Rotates the byte left by five, then xors an array entry chosen by stream
                // position plus the record's size.
                const unsigned rotated = ((value << 5U) | (value >> 3U)) & 0xFFU;
                stream[p] = static_cast<std::byte>(rotated ^ array.at((p + size) % 16));
            } else {
                // The key byte at the same stream position, matching how the stream was laid out
                // block by block.
                stream[p] ^= key_stream[p];
            }
        }
    }
}

Bytes encrypted_workbook_stream(const EncryptionSetup& setup, const Bytes& globals, const std::vector<Sheet>& sheets) {
    // FILEPASS goes before the globals, so everything after it can be encrypted.
    Bytes stream = workbook_stream(setup.biff, filepass_record(setup) + globals, sheets);
    encrypt_after_filepass(stream, setup);
    return stream;
}

Bytes encrypted_xls_file(const EncryptionSetup& setup, const Bytes& globals, const std::vector<Sheet>& sheets) {
    // The stream is named Workbook for BIFF8 and Book for earlier versions.
    return build_compound_file(
               {{setup.biff == 8 ? u"Workbook" : u"Book", encrypted_workbook_stream(setup, globals, sheets)}})
        .bytes;
}

}  // namespace xls_test

#include "workbook/xls/decryption.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "workbook/xls/crypto_primitives.hpp"
#include "workbook/xls/record_reader.hpp"

namespace workbook::xls {

namespace {

using Bytes = std::vector<std::byte>;

// The password that a workbook with only a password to modify is encrypted with.
constexpr std::string_view default_password = "VelvetSweatshop";

constexpr std::size_t rc4_block_size = 1024;
constexpr std::size_t salt_size = 16;
constexpr std::size_t verifier_size = 16;
constexpr std::size_t truncated_hash_size = 5;  // the 40 bits that the RC4 key derivation keeps
constexpr std::uint32_t algorithm_rc4 = 0x6801;
constexpr std::uint32_t algorithm_sha1 = 0x8004;
constexpr std::uint16_t encryption_xor = 0;
constexpr std::uint16_t encryption_rc4 = 1;

// Records whose data stays in plain text, besides the first 4 bytes of BOUNDSHEET (the sheet's position).
bool stays_plain(std::uint16_t type) {
    constexpr std::uint16_t interfacehdr = 0x00E1;
    constexpr std::uint16_t rrdhead = 0x0138;
    constexpr std::uint16_t usrexcl = 0x0194;
    constexpr std::uint16_t filelock = 0x0195;
    constexpr std::uint16_t rrdinfo = 0x0196;
    return is_bof(type) || type == record_type::filepass || type == interfacehdr || type == rrdhead ||
           type == usrexcl || type == filelock || type == rrdinfo;
}

[[noreturn]] void throw_password_to_open() {
    throw Error(ErrorKind::encrypted, "工作簿设有打开密码");
}

Error unknown_method() {
    return {ErrorKind::encrypted, "工作簿设有打开密码，或以不支持的方式加密"};
}

Bytes utf16le(std::string_view ascii) {
    Bytes bytes;
    for (const char c : ascii) {
        bytes.push_back(static_cast<std::byte>(c));
        bytes.push_back(std::byte{0});
    }
    return bytes;
}

void append(Bytes& out, std::span<const std::byte> bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

void append_u32(Bytes& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::byte>((value >> (8U * static_cast<unsigned>(i))) & 0xFFU));
    }
}

// XOR obfuscation ([MS-OFFCRYPTO] 2.3.7, method 1): a 16-byte array made from the password.
class XorObfuscation {
public:
    explicit XorObfuscation(std::string_view password) {
        static constexpr std::array<std::uint8_t, 15> pad{0xBB, 0xFF, 0xFF, 0xBA, 0xFF, 0xFF, 0xB9, 0x80,
                                                          0x00, 0xBE, 0x0F, 0x00, 0xBF, 0x0F, 0x00};
        const std::uint16_t key = xor_key(password);
        // The password's bytes, then the pad; odd places take the key's high byte, even places its low byte.
        for (std::size_t i = 0; i < array_.size(); ++i) {
            const std::uint8_t byte =
                i < password.size() ? static_cast<std::uint8_t>(password[i]) : pad.at(i - password.size());
            const unsigned key_byte = i % 2 == 1 ? key >> 8U : key & 0xFFU;
            const unsigned value = byte ^ key_byte;
            array_[i] = static_cast<std::uint8_t>(((value >> 1U) | (value << 7U)) & 0xFFU);
        }
    }

    // The 16-bit key that FILEPASS stores ([MS-OFFCRYPTO] 2.3.7.2).
    static std::uint16_t xor_key(std::string_view password) {
        static constexpr std::array<std::uint16_t, 15> initial_code{0xE1F0, 0x1D0F, 0xCC9C, 0x84C0, 0x110C,
                                                                    0x0E10, 0xF1CE, 0x313E, 0x1872, 0xE139,
                                                                    0xD40F, 0x84F9, 0x280C, 0xA96A, 0x4EC3};
        static constexpr std::array<std::uint16_t, 105> matrix{
            0xAEFC, 0x4DD9, 0x9BB2, 0x2745, 0x4E8A, 0x9D14, 0x2A09, 0x7B61, 0xF6C2, 0xFDA5, 0xEB6B, 0xC6F7,
            0x9DCF, 0x2BBF, 0x4563, 0x8AC6, 0x05AD, 0x0B5A, 0x16B4, 0x2D68, 0x5AD0, 0x0375, 0x06EA, 0x0DD4,
            0x1BA8, 0x3750, 0x6EA0, 0xDD40, 0xD849, 0xA0B3, 0x5147, 0xA28E, 0x553D, 0xAA7A, 0x44D5, 0x6F45,
            0xDE8A, 0xAD35, 0x4A4B, 0x9496, 0x390D, 0x721A, 0xEB23, 0xC667, 0x9CEF, 0x29FF, 0x53FE, 0xA7FC,
            0x5FD9, 0x47D3, 0x8FA6, 0x0F6D, 0x1EDA, 0x3DB4, 0x7B68, 0xF6D0, 0xB861, 0x60E3, 0xC1C6, 0x93AD,
            0x377B, 0x6EF6, 0xDDEC, 0x45A0, 0x8B40, 0x06A1, 0x0D42, 0x1A84, 0x3508, 0x6A10, 0xAA51, 0x4483,
            0x8906, 0x022D, 0x045A, 0x08B4, 0x1168, 0x76B4, 0xED68, 0xCAF1, 0x85C3, 0x1BA7, 0x374E, 0x6E9C,
            0x3730, 0x6E60, 0xDCC0, 0xA9A1, 0x4363, 0x86C6, 0x1DAD, 0x3331, 0x6662, 0xCCC4, 0x89A9, 0x0373,
            0x06E6, 0x0DCC, 0x1021, 0x2042, 0x4084, 0x8108, 0x1231, 0x2462, 0x48C4};
        std::uint16_t key = initial_code.at(password.size() - 1);
        std::size_t element = matrix.size() - 1;
        for (std::size_t i = password.size(); i-- > 0;) {
            unsigned bits = static_cast<unsigned char>(password[i]);
            for (int bit = 0; bit < 7; ++bit, bits <<= 1U, --element) {
                if ((bits & 0x40U) != 0) {
                    key ^= matrix[element];
                }
            }
        }
        return key;
    }

    // The 16-bit password verifier that FILEPASS stores ([MS-OFFCRYPTO] 2.3.7.1).
    static std::uint16_t verifier(std::string_view password) {
        unsigned value = 0;
        const auto step = [&value](unsigned byte) {
            const unsigned carried = (value & 0x4000U) != 0 ? 1U : 0U;
            value = (((value << 1U) & 0x7FFFU) | carried) ^ byte;
        };
        for (std::size_t i = password.size(); i-- > 0;) {
            step(static_cast<unsigned char>(password[i]));
        }
        step(static_cast<unsigned>(password.size()));
        return static_cast<std::uint16_t>(value ^ 0xCE4BU);
    }

    // In a workbook stream the array index of a byte is its stream offset plus the size of its record's data.
    void decrypt(std::span<std::byte> data, std::size_t offset, std::size_t record_size) const {
        for (std::size_t i = 0; i < data.size(); ++i) {
            const unsigned value =
                std::to_integer<unsigned>(data[i]) ^ array_[(offset + i + record_size) % array_.size()];
            data[i] = static_cast<std::byte>(((value >> 5U) | (value << 3U)) & 0xFFU);
        }
    }

private:
    std::array<std::uint8_t, 16> array_{};
};

// RC4 with a new key for every 1024-byte block of the stream, counted from the
// stream's start; the bytes that stay plain still use up their key stream.
class Rc4Stream {
public:
    explicit Rc4Stream(std::function<Bytes(std::uint32_t)> key_of_block) : key_of_block_(std::move(key_of_block)) {}

    void decrypt(std::span<std::byte> data, std::size_t offset, std::size_t /*record_size*/) {
        for (std::size_t i = 0; i < data.size(); ++i) {
            const std::size_t at = offset + i;
            if (at / rc4_block_size != block_) {
                load_block(at / rc4_block_size);
            }
            data[i] ^= key_stream_[at % rc4_block_size];
        }
    }

private:
    void load_block(std::size_t block) {
        key_stream_.fill(std::byte{0});
        rc4_apply(key_of_block_(static_cast<std::uint32_t>(block)), key_stream_);
        block_ = block;
    }

    std::function<Bytes(std::uint32_t)> key_of_block_;
    std::array<std::byte, rc4_block_size> key_stream_{};
    std::optional<std::size_t> block_;
};

// Whether the verifier, decrypted with the key of block 0 together with its
// hash that follows it, has that hash.
template <typename Hash>
bool verifier_matches(const Bytes& key, std::span<const std::byte> encrypted, Hash hash) {
    Bytes plain(encrypted.begin(), encrypted.end());
    rc4_apply(key, plain);
    const auto digest = hash(std::span<const std::byte>(plain).first(verifier_size));
    const std::span<const std::byte> stored = std::span<const std::byte>(plain).subspan(verifier_size);
    return stored.size() == digest.size() && std::equal(digest.begin(), digest.end(), stored.begin());
}

// RC4 ([MS-OFFCRYPTO] 2.3.6): salt, encrypted verifier and its MD5 hash.
Rc4Stream rc4_standard(ByteCursor& in) {
    const std::span<const std::byte> salt = in.bytes(salt_size);
    const std::span<const std::byte> encrypted = in.bytes(verifier_size + sizeof(Md5Digest));
    Bytes buffer;
    const Md5Digest password_hash = md5(utf16le(default_password));
    for (int i = 0; i < 16; ++i) {
        append(buffer, std::span<const std::byte>(password_hash).first(truncated_hash_size));
        append(buffer, salt);
    }
    const Md5Digest salted = md5(buffer);
    const Bytes prefix(salted.begin(), salted.begin() + truncated_hash_size);
    auto key_of_block = [prefix](std::uint32_t block) {
        Bytes input = prefix;
        append_u32(input, block);
        const Md5Digest digest = md5(input);
        return Bytes(digest.begin(), digest.end());
    };
    if (!verifier_matches(key_of_block(0), encrypted, [](std::span<const std::byte> data) { return md5(data); })) {
        throw_password_to_open();
    }
    return Rc4Stream(key_of_block);
}

// RC4 CryptoAPI ([MS-OFFCRYPTO] 2.3.5): an encryption header that names the
// algorithms and the key size, then the salt, the verifier and its SHA-1 hash.
Rc4Stream rc4_cryptoapi(ByteCursor& in) {
    in.u32();  // flags
    const std::uint32_t header_size = in.u32();
    ByteCursor header(in.bytes(header_size));
    header.skip(8);  // flags again, extra size
    const std::uint32_t algorithm = header.u32();
    const std::uint32_t hash_algorithm = header.u32();
    std::uint32_t key_bits = header.u32();
    if ((algorithm != 0 && algorithm != algorithm_rc4) || (hash_algorithm != 0 && hash_algorithm != algorithm_sha1)) {
        throw unknown_method();
    }
    key_bits = key_bits == 0 ? 40 : key_bits;
    if (key_bits < 40 || key_bits > 128 || key_bits % 8 != 0 || in.u32() != salt_size) {
        throw unknown_method();
    }
    const std::span<const std::byte> salt = in.bytes(salt_size);
    const std::span<const std::byte> verifier = in.bytes(verifier_size);
    if (in.u32() != sizeof(Sha1Digest)) {
        throw unknown_method();
    }
    Bytes encrypted(verifier.begin(), verifier.end());
    append(encrypted, in.bytes(sizeof(Sha1Digest)));

    Bytes salted(salt.begin(), salt.end());
    append(salted, utf16le(default_password));
    const Sha1Digest password_hash = sha1(salted);
    auto key_of_block = [password_hash, key_bits](std::uint32_t block) {
        Bytes input(password_hash.begin(), password_hash.end());
        append_u32(input, block);
        const Sha1Digest digest = sha1(input);
        Bytes key(digest.begin(), digest.begin() + key_bits / 8);
        if (key_bits == 40) {
            // Used as a 128-bit key whose last 88 bits are zero.
            key.resize(16);
        }
        return key;
    };
    if (!verifier_matches(key_of_block(0), encrypted, [](std::span<const std::byte> data) { return sha1(data); })) {
        throw_password_to_open();
    }
    return Rc4Stream(key_of_block);
}

XorObfuscation xor_obfuscation(ByteCursor& in) {
    const std::uint16_t key = in.u16();
    const std::uint16_t verifier = in.u16();
    if (key != XorObfuscation::xor_key(default_password) || verifier != XorObfuscation::verifier(default_password)) {
        throw_password_to_open();
    }
    return XorObfuscation(default_password);
}

// Decrypts the data of every record from `start` on. A record that claims more
// bytes than the stream holds ends it: the reader reports that as it finds it.
template <typename Cipher>
void decrypt_records(std::span<std::byte> stream, std::size_t start, Cipher&& cipher) {
    constexpr std::size_t header_size = 4;
    constexpr std::size_t plain_sheet_position = 4;
    std::size_t at = start;
    while (stream.size() - at >= header_size) {
        const std::uint16_t type = load_u16(stream.data() + at);
        const std::size_t length = std::min<std::size_t>(load_u16(stream.data() + at + 2), stream.size() - at - 4);
        const std::size_t data_start = at + header_size;
        std::size_t skip = 0;
        if (stays_plain(type)) {
            skip = length;
        } else if (type == record_type::boundsheet) {
            skip = std::min(length, plain_sheet_position);
        }
        cipher.decrypt(stream.subspan(data_start + skip, length - skip), data_start + skip,
                       load_u16(stream.data() + at + 2));
        at = data_start + length;
    }
}

std::optional<Record> find_filepass(std::span<const std::byte> stream, std::size_t globals_start) {
    RecordReader records(stream, globals_start);
    Record record;
    while (records.next(record) && record.type != record_type::eof && !is_bof(record.type)) {
        if (record.type == record_type::filepass) {
            return record;
        }
    }
    return std::nullopt;
}

}  // namespace

void decrypt_if_encrypted(std::span<std::byte> stream, std::size_t globals_start, int biff) {
    const std::optional<Record> filepass = find_filepass(stream, globals_start);
    if (!filepass) {
        return;
    }
    const std::size_t start = filepass->offset + 4 + filepass->data.size();
    try {
        ByteCursor in(filepass->data);
        // BIFF5 knows only XOR obfuscation and has no field that says so.
        const std::uint16_t method = biff == 8 ? in.u16() : encryption_xor;
        if (method == encryption_xor) {
            decrypt_records(stream, start, xor_obfuscation(in));
            return;
        }
        if (method != encryption_rc4) {
            throw unknown_method();
        }
        const std::uint16_t major = in.u16();
        const std::uint16_t minor = in.u16();
        if (major == 1 && minor == 1) {
            decrypt_records(stream, start, rc4_standard(in));
        } else if (major >= 2 && major <= 4 && minor == 2) {
            decrypt_records(stream, start, rc4_cryptoapi(in));
        } else {
            throw unknown_method();
        }
    } catch (Error& error) {
        if (error.kind() == ErrorKind::damaged) {
            // A FILEPASS too short for its method: still a workbook that is encrypted.
            throw with_context(unknown_method(), record_context(*filepass));
        }
        error.add_context(record_context(*filepass));
        throw;
    }
}

}  // namespace workbook::xls

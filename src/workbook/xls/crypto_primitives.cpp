/*
 * Wraps Nettle's MD5, SHA-1 and RC4 behind std::byte spans; each call hashes or ciphers its whole
 * input at once with a fresh context.
 */
#include "workbook/xls/crypto_primitives.hpp"

#include <nettle/arcfour.h>
#include <nettle/md5.h>
#include <nettle/sha1.h>

#include <cstdint>

namespace workbook::xls {

namespace {

// Nettle takes uint8_t pointers; these view the same bytes without copying them.
const std::uint8_t* bytes_of(std::span<const std::byte> data) {
    return reinterpret_cast<const std::uint8_t*>(data.data());  // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
}

std::uint8_t* bytes_of(std::span<std::byte> data) {
    return reinterpret_cast<std::uint8_t*>(data.data());  // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
}

// Runs init, a single update over all of `data`, and finish at the full Digest length, so md5 and
// sha1 differ only in the Nettle functions they pass.
template <typename Digest, typename Context>
Digest hash(std::span<const std::byte> data, void (*init)(Context*),
            void (*update)(Context*, std::size_t, const std::uint8_t*),
            void (*finish)(Context*, std::size_t, std::uint8_t*)) {
    Context context{};
    init(&context);
    update(&context, data.size(), bytes_of(data));
    Digest digest{};
    finish(&context, digest.size(), bytes_of(std::span<std::byte>(digest)));
    return digest;
}

}  // namespace

Md5Digest md5(std::span<const std::byte> data) {
    return hash<Md5Digest, md5_ctx>(data, md5_init, md5_update, md5_digest);
}

Sha1Digest sha1(std::span<const std::byte> data) {
    return hash<Sha1Digest, sha1_ctx>(data, sha1_init, sha1_update, sha1_digest);
}

// A new context per call makes the key stream start at its first byte every time, and source and
// destination are the same buffer, so `data` changes in place.
void rc4_apply(std::span<const std::byte> key, std::span<std::byte> data) {
    arcfour_ctx context{};
    arcfour_set_key(&context, key.size(), bytes_of(key));
    arcfour_crypt(&context, data.size(), bytes_of(data), bytes_of(data));
}

}  // namespace workbook::xls

// MD5, SHA-1 and RC4 for decrypting workbooks. This pair of files is the only
// place that calls Nettle.
#pragma once

#include <array>
#include <cstddef>
#include <span>

namespace workbook::xls {

using Md5Digest = std::array<std::byte, 16>;
using Sha1Digest = std::array<std::byte, 20>;

Md5Digest md5(std::span<const std::byte> data);
Sha1Digest sha1(std::span<const std::byte> data);

// XORs `data` with the RC4 key stream of `key` (1 to 256 bytes) from its start:
// encrypts and decrypts alike.
void rc4_apply(std::span<const std::byte> key, std::span<std::byte> data);

}  // namespace workbook::xls

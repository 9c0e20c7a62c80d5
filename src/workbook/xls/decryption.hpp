// Workbooks that have only a password to modify are still stored encrypted,
// with the well-known default password, and spreadsheet programs open them
// without asking. Such a workbook stream is decrypted in place before it is read.
#pragma once

#include <cstddef>
#include <span>

namespace workbook::xls {

// Looks for a FILEPASS record among the globals that start at `globals_start`
// (after the workbook's BOF). With one, decrypts every record after it when the
// password is the default one: XOR obfuscation, RC4 or RC4 CryptoAPI. Throws
// Error(encrypted) for any other password or for a method that is not known.
// `biff` is 5 or 8.
void decrypt_if_encrypted(std::span<std::byte> stream, std::size_t globals_start, int biff);

}  // namespace workbook::xls

// The few things that differ between Windows and the POSIX systems that the
// program is built and tested on. Each has one implementation per platform.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Physical memory of the machine in bytes (a conservative guess when it cannot be found).
std::size_t physical_memory_bytes();

// Makes the pages of a fresh allocation resident in one call where the system
// can (Linux 5.14 on; Windows by locking them once), instead of one page fault at the
// first write to each: several times cheaper per page. Best effort: elsewhere, or
// refused, nothing happens; nor below 64 KiB, which comes from the allocator's pages
// already in use.
void populate_memory(void* data, std::size_t size) noexcept;

// For a run of many conversions in one process: memory freed by one file is kept
// for the next instead of going back to the system at once, where the allocator
// returns it that eagerly (glibc trims its heap after each small file, and the
// next file then faults the same pages in again). Large blocks still go back.
void keep_freed_memory_for_reuse() noexcept;

// Decodes bytes in a Windows code page (936, 950, 1252, 10029, ...) into UTF-8. Bytes that
// do not decode become U+FFFD. Returns nothing for a code page the platform cannot convert.
std::optional<std::string> decode_codepage(int codepage, std::string_view bytes);

// Whether decode_codepage converts this code page.
bool can_decode_codepage(int codepage);

// Encodes UTF-8 text in GB18030, which has a form for every character. A byte that
// is not valid UTF-8 becomes the form of U+FFFD.
std::string encode_gb18030(std::string_view utf8);

// Whether standard error is a terminal (a console window on Windows).
bool standard_error_is_terminal();

}  // namespace platform

// The encodings a CSV file may be written in. UTF-8 without a byte-order mark is
// the default; the mark helps spreadsheet programs, GB18030 older Chinese systems.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace csv {

enum class Encoding { utf8, utf8_bom, gb18030 };

// The encoding of a name as the command line spells it ("utf-8", "utf-8-bom", "gb18030").
std::optional<Encoding> encoding_named(std::string_view name);

// The bytes that open a file in `encoding`.
std::string_view preamble(Encoding encoding) noexcept;

// Turns a block of whole UTF-8 records into `encoding`, in place.
void encode_block(Encoding encoding, std::string& block);

struct WriteOptions {
    char delimiter = ',';
    Encoding encoding = Encoding::utf8;
};

}  // namespace csv

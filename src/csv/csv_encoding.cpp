/*
 * Matches command-line names exactly. Only utf8_bom has a preamble, the UTF-8 byte-order mark.
 * Only gb18030 changes a block, which the platform re-encodes.
 */
#include "csv/csv_encoding.hpp"

#include "platform/platform.hpp"

namespace csv {

std::optional<Encoding> encoding_named(std::string_view name) {
    if (name == "utf-8") {
        return Encoding::utf8;
    }
    if (name == "utf-8-bom") {
        return Encoding::utf8_bom;
    }
    if (name == "gb18030") {
        return Encoding::gb18030;
    }
    return std::nullopt;
}

std::string_view preamble(Encoding encoding) noexcept {
    return encoding == Encoding::utf8_bom ? std::string_view("\xEF\xBB\xBF") : std::string_view();
}

void encode_block(Encoding encoding, std::string& block) {
    if (encoding == Encoding::gb18030) {
        block = platform::encode_gb18030(block);
    }
}

}  // namespace csv

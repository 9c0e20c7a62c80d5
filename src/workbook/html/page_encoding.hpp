// A web page's encoding as a browser decides it: a byte order mark; else the
// transport's charset (a MIME part's); else a <meta charset> or <meta
// http-equiv="Content-Type"> early in the page; else UTF-8 when the bytes are
// valid UTF-8; else GB18030, what Chinese Windows writes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "workbook/text_decoding.hpp"

namespace workbook::html {

// How far into the page a <meta> declaration is looked for: exports put long
// style sheets first.
inline constexpr std::size_t meta_search_size = std::size_t{1} << 20U;

// The encoding that a <meta> in the page's start declares, if any.
std::optional<TextEncoding> declared_encoding(std::string_view page);

struct DecodedPage {
    std::string text;  // UTF-8
    TextEncoding encoding;
};

// The page as UTF-8; `transport` is a charset label from outside the page (empty for none).
DecodedPage decode_page(std::string_view bytes, std::string_view transport = {});

}  // namespace workbook::html

// The parts of a MIME message (MHTML, Excel's "single file web page"): split at
// the multipart boundary, each body decoded from quoted-printable or base64.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace workbook::html {

// Whether the file starts with MIME headers rather than markup.
bool is_mime_message(std::string_view bytes) noexcept;

struct MimePart {
    std::string media_type;  // lower case, without parameters: "text/html"
    std::string charset;     // the Content-Type's charset parameter, as written
    std::string location;    // Content-Location
    std::string_view encoded_body;
    std::string transfer_encoding;  // lower case
};

// The message's parts in order; a message that is no multipart is one part. A
// part that the closing boundary never ends runs to the end of the file. Throws
// Error(damaged) for a multipart without a boundary.
std::vector<MimePart> mime_parts(std::string_view message);

// The part's bytes, transfer encoding undone.
std::string decoded_body(const MimePart& part);

}  // namespace workbook::html

/*
 * Reads a plain-text file as a single sheet named "Sheet1". It takes the encoding from a byte
 * order mark, or else checks whether the bytes are valid UTF-8 and falls back to GB18030.
 * Non-UTF-8 text is decoded into a copy that is charged to the budget. Text with a NUL byte is
 * rejected, then the delimiter is chosen and the records go into the builder. When the caller
 * asks, a description of the delimiter and encoding is filled in.
 */
#include "workbook/text/text_reader.hpp"

#include <optional>
#include <string_view>

#include "workbook/error.hpp"
#include "workbook/sheet_choice.hpp"
#include "workbook/text/delimited_text.hpp"
#include "workbook/text_decoding.hpp"

namespace workbook::text {

namespace {

constexpr std::string_view sheet_name = "Sheet1";

// Removes the byte order mark from the view so that the parser never sees it.
TextEncoding choose_encoding(std::string_view& bytes) {
    if (const std::optional<ByteOrderMark> bom = detect_bom(bytes)) {
        bytes.remove_prefix(bom->length);
        return bom->encoding;
    }
    return is_valid_utf8(bytes) ? TextEncoding::utf8 : TextEncoding::gb18030;
}

// Reports tab-separated, comma-separated when any comma appears, or one field per line otherwise,
// together with the encoding name.
std::string describe(char delimiter, std::string_view text, TextEncoding encoding) {
    const std::string in = "，" + std::string(encoding_name(encoding)) + " 编码）";
    if (delimiter == '\t') {
        return "纯文本（以制表符分隔" + in;
    }
    if (text.find(',') != std::string_view::npos) {
        return "纯文本（以逗号分隔" + in;
    }
    return "纯文本（每行一个字段" + in;
}

}  // namespace

std::vector<std::string> sheet_names(const Source& /*source*/, MemoryBudget& /*budget*/) {
    return {std::string(sheet_name)};
}

void read_sheet(const Source& source, const SheetRequest& request, TableBuilder& table) {
    const std::string name(sheet_name);
    // With only one name on offer, a request for any other sheet is rejected here, before the file
    // is loaded.
    choose_sheet(std::span(&name, 1), request.sheet);
    const LoadedFile file(source, request.budget);
    std::string_view bytes(reinterpret_cast<const char*>(file.bytes().data()), file.bytes().size());
    const TextEncoding encoding = choose_encoding(bytes);

    // UTF-8 is read where it lies; other encodings are decoded into a copy, which
    // grows by at most half again (two bytes become three).
    std::string decoded;
    BudgetCharge decoded_charge(request.budget);
    std::string_view text = bytes;
    if (encoding != TextEncoding::utf8) {
        // Twice the input size is charged before decoding, as an upper bound, and then corrected
        // to the real capacity.
        decoded_charge.add(bytes.size() * 2);
        std::optional<std::string> utf8 = decode_text_strictly(bytes, encoding);
        if (!utf8) {
            throw Error(ErrorKind::not_workbook, "内容不是有效的 " + std::string(encoding_name(encoding)) + " 文本");
        }
        decoded = std::move(*utf8);
        decoded_charge.set(decoded.capacity());
        text = decoded;
    } else if (!is_valid_utf8(bytes)) {
        throw Error(ErrorKind::not_workbook, "内容不是有效的 UTF-8 文本");
    }
    // Checked on the decoded text, so a NUL is caught in every encoding.
    if (text.find('\0') != std::string_view::npos) {
        throw Error(ErrorKind::not_workbook, "内容含有 NUL 字节，不是文本");
    }

    // The total is the size of the text being parsed, which matches what read_delimited adds up.
    if (request.progress != nullptr) {
        request.progress->begin(text.size());
    }
    ProgressPass progress(request.progress);
    const char delimiter = choose_delimiter(text);
    read_delimited(text, delimiter, table, progress);
    if (request.found != nullptr) {
        *request.found = describe(delimiter, text, encoding);
    }
}

}  // namespace workbook::text

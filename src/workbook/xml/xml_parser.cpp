#include "workbook/xml/xml_parser.hpp"

#include <expat.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <string>

#include "workbook/error.hpp"
#include "workbook/xml/read_again.hpp"

namespace workbook::xml {

namespace {

// expat keeps up to this many bytes of the last chunk in its buffer (XML_CONTEXT_BYTES),
// so a chunk this much below a power of two is never given a buffer twice its size.
constexpr std::size_t context_bytes = 1024;
// Large reads keep the per-chunk cost of inflating and parsing out of the profile.
constexpr std::size_t largest_chunk = std::size_t{256} * 1024 - context_bytes;
constexpr std::size_t smallest_chunk = 4096 - context_bytes;

// A small document gets a buffer of about its size: every part of every small workbook
// took 768 KiB here, which the heap then had to get from the system and give back.
std::size_t first_chunk(std::uint64_t expected_size) {
    if (expected_size == 0 || expected_size >= largest_chunk) {
        return largest_chunk;
    }
    // Room for one byte more than expected, so that the first read can see the end.
    const std::size_t buffer = std::bit_ceil(static_cast<std::size_t>(expected_size) + context_bytes + 1);
    return std::max(buffer - context_bytes, smallest_chunk);
}

Error syntax_error(std::string where, std::string cause = "XML 格式错误") {
    Error error(ErrorKind::damaged, std::move(cause));
    error.add_context(std::move(where));
    return error;
}

}  // namespace

XmlParser::XmlParser(XmlHandler& handler, NameMode names)
    : parser_(names == NameMode::expanded ? XML_ParserCreateNS(nullptr, xml_ns_separator) : XML_ParserCreate(nullptr)),
      handler_(handler),
      names_(names) {
    if (parser_ == nullptr) {
        throw std::bad_alloc();
    }
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, &XmlParser::on_start, &XmlParser::on_end);
    XML_SetCharacterDataHandler(parser_, &XmlParser::on_characters);
    XML_SetStartDoctypeDeclHandler(parser_, &XmlParser::on_doctype);
    XML_SetEntityDeclHandler(parser_, &XmlParser::on_entity);
    XML_SetParamEntityParsing(parser_, XML_PARAM_ENTITY_PARSING_NEVER);
    // Comments, processing instructions and the like: only so that every token is seen to end.
    XML_SetDefaultHandlerExpand(parser_, &XmlParser::on_other);
    if (names == NameMode::prefixed) {
        // With namespaces a colon may not stand in an instruction's target; that is for the handler to leave.
        XML_SetProcessingInstructionHandler(parser_, &XmlParser::on_instruction);
    }
}

XmlParser::~XmlParser() {
    XML_ParserFree(parser_);
}

void XmlParser::parse(const std::function<std::size_t(std::span<char>)>& read, std::uint64_t expected_size) {
    std::size_t without_event = 0;  // bytes fed since the last event: expat holds them as one token
    std::size_t chunk = first_chunk(expected_size);
    for (;;) {
        void* buffer = XML_GetBuffer(parser_, static_cast<int>(chunk));
        if (buffer == nullptr) {
            throw std::bad_alloc();
        }
        const std::size_t count = read(std::span<char>(static_cast<char*>(buffer), chunk));
        const bool last = count == 0;
        progressed_ = false;
        if (XML_ParseBuffer(parser_, static_cast<int>(count), last ? XML_TRUE : XML_FALSE) != XML_STATUS_OK) {
            break;
        }
        if (last) {
            return;
        }
        if (count == chunk) {  // more than expected: larger reads, up to the largest
            chunk = std::min((chunk + context_bytes) * 2 - context_bytes, largest_chunk);
        }
        without_event = progressed_ ? 0 : without_event + count;
        if (without_event > max_xml_token) {
            throw syntax_error("a token longer than " + std::to_string(max_xml_token) + " bytes near " + position(),
                               "XML 中有一个超长的标记");
        }
    }
    if (error_) {
        std::rethrow_exception(error_);
    }
    if (stopped_ && handler_.finished()) {
        return;
    }
    const XML_Error code = XML_GetErrorCode(parser_);
    if (code == XML_ERROR_NO_MEMORY) {
        throw std::bad_alloc();
    }
    throw syntax_error(position() + ": " + XML_ErrorString(code));
}

void XmlParser::fail(const std::exception_ptr& error) noexcept {
    try {
        std::rethrow_exception(error);
    } catch (Error& known) {
        known.add_context(position());
        error_ = std::current_exception();
    } catch (LeftToParser& left) {
        if (left.offset == unknown_offset) {
            left.offset = static_cast<std::uint64_t>(XML_GetCurrentByteIndex(parser_));
        }
        error_ = std::current_exception();
    } catch (...) {
        error_ = std::current_exception();
    }
    stopped_ = true;
    XML_StopParser(parser_, XML_FALSE);
}

std::string XmlParser::position() const {
    return "line " + std::to_string(XML_GetCurrentLineNumber(parser_)) + ", column " +
           std::to_string(XML_GetCurrentColumnNumber(parser_)) + " (byte " +
           std::to_string(XML_GetCurrentByteIndex(parser_)) + ")";
}

void XmlParser::on_start(void* self, const char* name, const char** attributes) {
    auto& parser = *static_cast<XmlParser*>(self);
    if (parser.stopped_) {
        return;
    }
    parser.progressed_ = true;
    if (++parser.depth_ > max_xml_depth) {
        parser.fail(std::make_exception_ptr(syntax_error(
            "elements nested deeper than " + std::to_string(max_xml_depth) + " levels", "XML 元素嵌套过深")));
        return;
    }
    try {
        parser.handler_.start_element(
            parser.names_ == NameMode::expanded ? split_xml_name(name) : XmlName{{}, std::string_view(name)},
            XmlAttributes(attributes));
    } catch (...) {
        parser.fail(std::current_exception());
    }
}

void XmlParser::on_end(void* self, const char* /*name*/) {
    auto& parser = *static_cast<XmlParser*>(self);
    if (parser.stopped_) {
        return;
    }
    parser.progressed_ = true;
    --parser.depth_;
    try {
        parser.handler_.end_element();
    } catch (...) {
        parser.fail(std::current_exception());
        return;
    }
    if (parser.handler_.finished()) {
        parser.stopped_ = true;
        XML_StopParser(parser.parser_, XML_FALSE);
    }
}

void XmlParser::on_characters(void* self, const char* text, int length) {
    auto& parser = *static_cast<XmlParser*>(self);
    if (parser.stopped_) {
        return;
    }
    parser.progressed_ = true;
    try {
        parser.handler_.characters(std::string_view(text, static_cast<std::size_t>(length)));
    } catch (...) {
        parser.fail(std::current_exception());
    }
}

void XmlParser::on_other(void* self, const char* /*text*/, int /*length*/) {
    static_cast<XmlParser*>(self)->progressed_ = true;
}

void XmlParser::on_instruction(void* self, const char* target, const char* /*data*/) {
    auto& parser = *static_cast<XmlParser*>(self);
    parser.progressed_ = true;
    if (!parser.stopped_ && std::strchr(target, ':') != nullptr) {
        parser.fail(std::make_exception_ptr(LeftToParser{LeftReason::namespaces}));
    }
}

void XmlParser::on_doctype(void* self, const char* /*name*/, const char* /*system_id*/, const char* /*public_id*/,
                           int /*has_internal_subset*/) {
    auto& parser = *static_cast<XmlParser*>(self);
    if (!parser.stopped_) {
        // Package parts may carry no DTD; refusing it keeps entity tricks out entirely.
        parser.fail(std::make_exception_ptr(Error(ErrorKind::damaged, "XML 部件含有不允许的 DOCTYPE 声明")));
    }
}

void XmlParser::on_entity(void* self, const char* /*name*/, int /*is_parameter*/, const char* /*value*/, int /*length*/,
                          const char* /*base*/, const char* /*system_id*/, const char* /*public_id*/,
                          const char* /*notation*/) {
    auto& parser = *static_cast<XmlParser*>(self);
    if (!parser.stopped_) {
        parser.fail(std::make_exception_ptr(Error(ErrorKind::damaged, "XML 部件声明了实体")));
    }
}

}  // namespace workbook::xml

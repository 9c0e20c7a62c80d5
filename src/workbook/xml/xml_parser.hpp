// A streaming XML parser over expat: the only code that calls expat. Handlers
// see names as namespace URI and local name, so a producer's choice of prefixes
// does not matter; or, for a handler that resolves prefixes itself
// (namespace_scope.hpp) because expat's own resolution is most of its work on
// large documents, as written. A DOCTYPE is refused, so no entity is ever
// declared, expanded or loaded. Expat's memory is bounded too: elements nest at
// most max_xml_depth deep, and one token (a tag with its attributes, a comment)
// may not grow beyond max_xml_token bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct XML_ParserStruct;

namespace workbook::xml {

// Between a name's namespace URI and its local name; no XML character, so no URI holds it.
inline constexpr char xml_ns_separator = '\x01';

// How names reach a handler: `expanded`, as namespace URI and local name;
// `prefixed`, as written ("ss:Type" all in `local`, `ns` empty), with the
// namespace declarations among the attributes.
enum class NameMode : std::uint8_t { expanded, prefixed };

struct XmlName {
    std::string_view ns;  // empty for a name in no namespace
    std::string_view local;
};

inline XmlName split_xml_name(const char* raw) noexcept {
    const std::string_view name(raw);
    const std::size_t separator = name.rfind(xml_ns_separator);
    if (separator == std::string_view::npos) {
        return {{}, name};
    }
    return {name.substr(0, separator), name.substr(separator + 1)};
}

class XmlAttributes {
public:
    explicit XmlAttributes(const char** raw) noexcept : raw_(raw) {}

    // The names as written, for a handler of prefixed names, and the values as
    // NUL-terminated texts, measured only by a handler that wants them.
    template <class Visit>
    void for_each_written(Visit&& visit) const {
        for (const char** pair = raw_; *pair != nullptr; pair += 2) {
            visit(std::string_view(pair[0]), pair[1]);
        }
    }

    template <class Visit>
    void for_each(Visit&& visit) const {
        for (const char** pair = raw_; *pair != nullptr; pair += 2) {
            visit(split_xml_name(pair[0]), std::string_view(pair[1]));
        }
    }

    // The value of the attribute `local` in no namespace.
    std::optional<std::string_view> find(std::string_view local) const {
        for (const char** pair = raw_; *pair != nullptr; pair += 2) {
            if (local == pair[0]) {
                return std::string_view(pair[1]);
            }
        }
        return std::nullopt;
    }

    // The value of the attribute `local` in a namespace that `ns_matches` accepts.
    template <class NsMatch>
    std::optional<std::string_view> find(std::string_view local, NsMatch&& ns_matches) const {
        for (const char** pair = raw_; *pair != nullptr; pair += 2) {
            const XmlName name = split_xml_name(pair[0]);
            if (name.local == local && !name.ns.empty() && ns_matches(name.ns)) {
                return std::string_view(pair[1]);
            }
        }
        return std::nullopt;
    }

private:
    const char** raw_;
};

// Real package parts nest about a dozen elements deep and have tokens of a few
// kilobytes; expat holds every open element and the whole of the current token.
inline constexpr int max_xml_depth = 1000;
inline constexpr std::size_t max_xml_token = std::size_t{16} << 20U;

class XmlHandler {
public:
    XmlHandler() = default;
    XmlHandler(const XmlHandler&) = delete;
    XmlHandler& operator=(const XmlHandler&) = delete;
    XmlHandler(XmlHandler&&) = delete;
    XmlHandler& operator=(XmlHandler&&) = delete;
    virtual ~XmlHandler() = default;

    virtual void start_element(const XmlName& name, const XmlAttributes& attributes) = 0;
    // Handlers keep their own element stack or depth, so the end tag's name is not split for them.
    virtual void end_element() = 0;
    // Text content in pieces, as the parser finds it; entities already replaced.
    virtual void characters(std::string_view text) = 0;

    // Set by a handler that needs nothing more of the document.
    bool finished() const noexcept { return finished_; }

protected:
    void finish() noexcept { finished_ = true; }

private:
    bool finished_ = false;
};

class XmlParser {
public:
    explicit XmlParser(XmlHandler& handler, NameMode names = NameMode::expanded);
    XmlParser(const XmlParser&) = delete;
    XmlParser& operator=(const XmlParser&) = delete;
    XmlParser(XmlParser&&) = delete;
    XmlParser& operator=(XmlParser&&) = delete;
    ~XmlParser();

    // Parses one document read in chunks: `read` fills the buffer it is given and
    // returns the count, 0 at the end. Throws Error(damaged) for XML that is not
    // well-formed, with the line and column; a handler's Error leaves with them too.
    // `expected_size`, the document's size where it is declared (0: not known), only
    // sizes the reads; a document of another size is read all the same.
    void parse(const std::function<std::size_t(std::span<char>)>& read, std::uint64_t expected_size = 0);

private:
    static void on_start(void* self, const char* name, const char** attributes);
    static void on_end(void* self, const char* /*name*/);
    static void on_characters(void* self, const char* text, int length);
    static void on_doctype(void* self, const char* name, const char* system_id, const char* public_id,
                           int has_internal_subset);
    static void on_entity(void* self, const char* name, int is_parameter, const char* value, int length,
                          const char* base, const char* system_id, const char* public_id, const char* notation);

    static void on_other(void* self, const char* text, int length);
    static void on_instruction(void* self, const char* target, const char* data);

    void fail(const std::exception_ptr& error) noexcept;
    std::string position() const;

    XML_ParserStruct* parser_;
    XmlHandler& handler_;
    NameMode names_;
    std::exception_ptr error_;
    bool stopped_ = false;
    int depth_ = 0;
    bool progressed_ = false;  // an event since the last chunk was fed
};

}  // namespace workbook::xml

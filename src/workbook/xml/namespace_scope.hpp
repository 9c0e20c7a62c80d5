// The namespaces in scope while a handler reads prefixed names (NameMode::prefixed):
// it follows the declarations element by element and resolves a written name to
// one of the namespaces the handler knows, by a small number, so that a name
// costs a compare of its prefix rather than of a URI. Anything unusual about
// namespaces (an undeclared prefix, a reserved one, a name with two colons, a
// prefix undeclared, two prefixes for one namespace, which could hide a
// duplicate attribute) throws LeftToParser: the parser with namespaces judges it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/xml/xml_parser.hpp"

namespace workbook::xml {

// 0 is no namespace; 1 to N the known namespaces, in the order given; N + 1 any other.
using NamespaceId = std::uint8_t;
inline constexpr NamespaceId no_namespace = 0;

struct ResolvedName {
    NamespaceId ns = no_namespace;
    std::string_view local;
};

class NamespaceScope {
public:
    explicit NamespaceScope(std::span<const std::string_view> known);

    NamespaceId other() const noexcept { return other_; }

    struct Attribute {
        ResolvedName name;
        const char* value = nullptr;  // NUL-terminated, as the parser gives it
    };

    // A start tag: its namespace declarations come into scope, and its attributes are
    // resolved, every prefix checked whether the handler looks at it or not.
    void enter(const XmlAttributes& attributes);
    // The attributes of the tag last entered, resolved as attribute() does.
    std::span<const Attribute> attributes() const noexcept { return attributes_; }
    // Its end tag: what it declared goes out of scope.
    void leave() noexcept;

    // An element's name: without a prefix, in the default namespace.
    ResolvedName element(std::string_view written) const { return resolve(written, true); }
    // An attribute's name: without a prefix, in no namespace; "xmlns:p" in other().
    ResolvedName attribute(std::string_view written) const { return resolve(written, false); }

private:
    struct Binding {
        std::string prefix;  // empty for the default namespace
        std::string uri;
        NamespaceId ns;     // no_namespace for a default namespace undeclared with xmlns=""
        std::size_t depth;  // of the element that declared it
    };

    void declare(std::string_view prefix, std::string_view uri);
    NamespaceId id_of(std::string_view uri) const noexcept;
    ResolvedName resolve(std::string_view written, bool element) const;

    std::vector<std::string> known_;
    NamespaceId other_;
    std::vector<Binding> bindings_;  // innermost last
    std::vector<Attribute> attributes_;
    NamespaceId default_ = no_namespace;
    std::size_t depth_ = 0;
};

}  // namespace workbook::xml

/*
 * Tracks namespace declarations element by element and maps each written name to a small
 * NamespaceId. enter must be called at each start tag before names are resolved, and leave at its
 * end tag, so that depth_ and the binding stack stay matched. leave pops bindings by depth, and
 * default_ caches the innermost default binding so an unprefixed element name costs no search.
 */
#include "workbook/xml/namespace_scope.hpp"

#include "workbook/xml/read_again.hpp"

namespace workbook::xml {

namespace {

constexpr std::string_view declaration = "xmlns";

bool is_ascii_name_start(char c) noexcept {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

[[noreturn]] void unusual() {
    throw LeftToParser{LeftReason::namespaces};
}

}  // namespace

// other_ is one past the last known id: with three known URIs they get 1 to 3 and other_ is 4.
NamespaceScope::NamespaceScope(std::span<const std::string_view> known)
    : known_(known.begin(), known.end()), other_(static_cast<NamespaceId>(known.size() + 1)) {}

void NamespaceScope::enter(const XmlAttributes& attributes) {
    ++depth_;
    attributes_.clear();
    // Every attribute is stored, xmlns ones included. A name such as "xmlnsfoo" starts with xmlns
    // but neither equals it nor has a colon after it, so it declares nothing.
    attributes.for_each_written([&](std::string_view name, const char* value) {
        attributes_.push_back(Attribute{{no_namespace, name}, value});
        if (!name.starts_with(declaration)) {
            return;
        }
        if (name.size() == declaration.size()) {
            declare({}, value);
        } else if (name[declaration.size()] == ':') {
            declare(name.substr(declaration.size() + 1), value);
        }
    });
    // Declarations may follow the attributes that use them.
    for (Attribute& attribute : attributes_) {
        attribute.name = resolve(attribute.name.local, false);
    }
}

void NamespaceScope::declare(std::string_view prefix, std::string_view uri) {
    // Reserved prefixes and namespaces, undeclared prefixes and odd names are the parser's to judge.
    if (prefix.starts_with("xml") || prefix.find(':') != std::string_view::npos ||
        uri == "http://www.w3.org/XML/1998/namespace" || uri == "http://www.w3.org/2000/xmlns/") {
        unusual();
    }
    if (!prefix.empty()) {
        if (uri.empty()) {
            unusual();
        }
        for (const Binding& binding : bindings_) {
            // The check covers all bindings in scope, outer ones too, and a prefix bound again to
            // its own URI passes.
            if (!binding.prefix.empty() && binding.prefix != prefix && binding.uri == uri) {
                unusual();
            }
        }
    }
    // xmlns="" is stored with no_namespace, so unprefixed elements below it fall back to no
    // namespace.
    const NamespaceId ns = uri.empty() ? no_namespace : id_of(uri);
    bindings_.push_back(Binding{std::string(prefix), std::string(uri), ns, depth_});
    if (prefix.empty()) {
        default_ = ns;
    }
}

void NamespaceScope::leave() noexcept {
    bool default_changed = false;
    // Bindings are pushed in depth order, so those of the element being left are at the back.
    while (!bindings_.empty() && bindings_.back().depth == depth_) {
        default_changed = default_changed || bindings_.back().prefix.empty();
        bindings_.pop_back();
    }
    --depth_;
    // When a default was popped, the innermost remaining default binding is restored, or no
    // namespace if none is left.
    if (default_changed) {
        default_ = no_namespace;
        for (std::size_t i = bindings_.size(); i-- > 0;) {  // the innermost first
            if (bindings_[i].prefix.empty()) {
                default_ = bindings_[i].ns;
                break;
            }
        }
    }
}

NamespaceId NamespaceScope::id_of(std::string_view uri) const noexcept {
    for (std::size_t i = 0; i < known_.size(); ++i) {
        if (known_[i] == uri) {
            return static_cast<NamespaceId>(i + 1);
        }
    }
    return other_;
}

ResolvedName NamespaceScope::resolve(std::string_view written, bool element) const {
    std::size_t colon = 0;  // names are short: no call to find it
    while (colon < written.size() && written[colon] != ':') {
        ++colon;
    }
    if (colon == written.size()) {
        return {element ? default_ : no_namespace, written};
    }
    const std::string_view prefix = written.substr(0, colon);
    const std::string_view local = written.substr(colon + 1);
    // With namespaces, a local name starts as a name does: no digit, '-' or '.'; other starts are left to judge.
    if (prefix.empty() || local.empty() || !is_ascii_name_start(local.front()) ||
        local.find(':') != std::string_view::npos) {
        unusual();
    }
    for (std::size_t i = bindings_.size(); i-- > 0;) {  // the innermost first
        if (bindings_[i].prefix == prefix) {
            return {bindings_[i].ns, local};
        }
    }
    // The xml prefix needs no declaration. xmlns:p resolves to other_ as an attribute but is
    // refused as an element name.
    if (prefix == "xml" || (!element && prefix == declaration)) {
        return {other_, local};
    }
    unusual();  // an undeclared prefix
}

}  // namespace workbook::xml

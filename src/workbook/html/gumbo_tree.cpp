#include "workbook/html/gumbo_tree.hpp"

#include <limits>

#include "workbook/error.hpp"

namespace workbook::html {

#if CONVERT_CSV_GUMBO_ALLOCATOR  // Debian's libgumbo 0.10.1

const std::size_t GumboTree::bytes_per_page_byte = 24;  // charged at first, then what was measured

GumboTree::GumboTree(std::string_view utf8) {
    GumboOptions options = kGumboDefaultOptions;
    options.allocator = ParserMemory::allocate;
    options.deallocator = ParserMemory::deallocate;
    options.userdata = &memory_;
    options.max_errors = 0;  // errors are not reported, so none are kept
    output_ = gumbo_parse_with_options(&options, utf8.data(), utf8.size());
}

GumboTree::~GumboTree() {
    GumboOptions options = kGumboDefaultOptions;
    options.deallocator = ParserMemory::deallocate;
    options.userdata = &memory_;
    gumbo_destroy_output(&options, output_);
}

std::optional<std::size_t> GumboTree::measured_peak() const noexcept {
    return memory_.peak();
}

#else  // the fork, which also stops at limits of its own: lifted, as libgumbo has none

const std::size_t GumboTree::bytes_per_page_byte = 40;  // charged for as long as the tree lives

GumboTree::GumboTree(std::string_view utf8) {
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;
    options.max_tree_depth = std::numeric_limits<unsigned int>::max();
    options.max_attributes = -1;
    output_ = gumbo_parse_with_options(&options, utf8.data(), utf8.size());
    if (output_->status != GUMBO_STATUS_OK) {
        const char* status = gumbo_status_to_string(output_->status);
        gumbo_destroy_output(output_);
        throw with_context(Error(ErrorKind::too_large, "网页超出解析器的限度"), status);
    }
}

GumboTree::~GumboTree() {
    gumbo_destroy_output(output_);
}

std::optional<std::size_t> GumboTree::measured_peak() const noexcept {
    return std::nullopt;
}

#endif

}  // namespace workbook::html

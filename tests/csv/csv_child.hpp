// The permission test's child: one write into a folder it may not write.
#pragma once

#include <string_view>

namespace csv_test {

inline constexpr std::string_view child_flag = "--write-as-child";
inline constexpr std::string_view child_output_name = "earlier.csv";
inline constexpr std::string_view child_marker = "child ran";

enum ChildExit : int {
    refused_no_permission = 0,
    refused_other_kind = 1,
    written = 2,
    other_exception = 3,
};

// Writes a one-cell table over <folder>/earlier.csv and prints child_marker first.
int write_as_child(const char* folder);

}  // namespace csv_test

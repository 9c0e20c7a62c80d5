# What scripts need to know of the program, read from the one place in the source that
# says it. Source this file; it defines functions only.

project_facts_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# What follows a workbook's base name in its CSV's name: "(转档成功。…).csv".
output_suffix() {
  sed -nE 's/^inline constexpr std::string_view output_suffix = "(.*)";$/\1/p' \
    "$project_facts_root/src/conversion/job.hpp"
}

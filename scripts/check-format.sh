#!/usr/bin/env bash
# Fails when a C++ source in the repository is not formatted as .clang-format says.
# Fix with: git ls-files '*.cpp' '*.hpp' | xargs clang-format-14 -i
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --dev
mapfile -t sources < <(git ls-files '*.cpp' '*.hpp')
clang-format-14 --dry-run --Werror "${sources[@]}"
echo "check-format.sh: ${#sources[@]} files formatted" >&2

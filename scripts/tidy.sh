#!/usr/bin/env bash
# Runs clang-tidy (checks in .clang-tidy) on the program's and the tools' sources,
# with the compile commands of the normal build. A developer command: it takes a
# few minutes and prints what it finds; it fails when anything is found.
# Usage: scripts/tidy.sh [FILE...]   (every source under src/ and tools/ when none is named)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --dev
scripts/build.sh >/dev/null
files=("$@")
if [[ ${#files[@]} -eq 0 ]]; then
  mapfile -t files < <(git ls-files 'src/*.cpp' 'tools/*.cpp' | grep -v '_windows\.cpp$')
fi
run-clang-tidy-14 -quiet -p build -j "$(nproc)" "${files[@]}" >build/tidy.log 2>&1 || true
if grep -E '(warning|error):' build/tidy.log; then
  echo "tidy.sh: findings above (full log: build/tidy.log)" >&2
  exit 1
fi
echo "tidy.sh: no finding in ${#files[@]} files" >&2

#!/usr/bin/env bash
# Runs clang-tidy (checks in .clang-tidy) on the program's and the tools' sources, with the
# compile commands of the normal build, one file per core at a time. Prints what it finds and
# fails when anything is found. A clean file is remembered in build/tidy-cache/ under a key of
# everything that shapes its result (scripts/tidy_files.py), so that a later run checks only
# what changed and still answers for every file.
# Usage: scripts/tidy.sh [FILE...]   (every source under src/ and tools/ when none is named)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --dev
scripts/build.sh >/dev/null
files=("$@")
if [[ ${#files[@]} -eq 0 ]]; then
  # The Windows-only sources do not compile here.
  mapfile -t files < <(git ls-files 'src/*.cpp' 'tools/*.cpp' | grep -v '_windows\.cpp$')
fi
python3 scripts/tidy_files.py build build/tidy-cache "$(nproc)" "${files[@]}"

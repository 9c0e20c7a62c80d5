#!/usr/bin/env bash
# Installs every Debian package that the build, the program and the tests need.
# Quick when everything is already there: apt is only asked for what is missing.
#   scripts/setup.sh          build, run and test
#   scripts/setup.sh --dev    also the sanitizer and fuzzing tools (scripts/sanitize.sh, scripts/fuzz.sh)
#   scripts/setup.sh --bench  also what the benchmarks measure with and compare against (bench/run.sh),
#                             and LibreOffice, which made the .xls test fixtures (tests/xls/fixtures)
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-qpa-plugins libgl-dev
  libzip-dev zlib1g-dev libexpat1-dev libisal-dev nettle-dev libgumbo-dev
  libgtest-dev libgmock-dev
  xvfb xauth util-linux fonts-noto-cjk
)
# clang with libFuzzer and its sanitizer runtimes; llvm for the symbolizer of their reports;
# clang-format and clang-tidy (with python3) for scripts/check-format.sh and scripts/tidy.sh.
dev_packages=(clang-14 libclang-rt-14-dev llvm-14 clang-format-14 clang-tidy-14 python3)
bench_packages=(
  time python3
  libreoffice-calc-nogui gnumeric xlsx2csv
  python3-pandas python3-openpyxl python3-xlrd
  linux-perf valgrind
)
for option in "$@"; do
  case "$option" in
    --dev) packages+=("${dev_packages[@]}") ;;
    --bench) packages+=("${bench_packages[@]}") ;;
    *) echo "usage: scripts/setup.sh [--dev] [--bench]" >&2; exit 2 ;;
  esac
done

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -eq 0 ]]; then
  sudo=()
else
  sudo=(sudo)
fi
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"

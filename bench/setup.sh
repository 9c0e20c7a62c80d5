#!/usr/bin/env bash
# Installs what the benchmarks need besides the build's own packages: the tools
# that measure, and the converters that ours is compared with.
# Quick when everything is already there: apt is only asked for what is missing.
set -euo pipefail

packages=(
  time python3
  libreoffice-calc-nogui gnumeric xlsx2csv
  python3-pandas python3-openpyxl python3-xlrd
  libisal-dev
  linux-perf valgrind
)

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

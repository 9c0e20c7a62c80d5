#!/usr/bin/env bash
# Makes the Windows x64 release on Debian 12: cross-compiles both programs with mingw-w64
# and writes dist/convert_csv-<version>-win64.zip and dist/convert_csv-<version>-win64-setup.exe.
#   scripts/build-windows.sh             everything (the first run builds Qt: about 40 minutes)
#   scripts/build-windows.sh STAGE...    only these stages, in the order given:
#     toolchain  apt packages and the deb-src entry
#     libs       expat, libzip, nettle, gumbo and GoogleTest for mingw (cached)
#     qt         qtbase for mingw (cached)
#     qt-cached  only tells (by its status) whether Qt is in the cache already
#     cli        the command-line program and the Qt-free test programs (build-win/)
#     gui        the window program (build-win-gui/)
#     dist       the zip, the release check and the installer
# Third-party libraries are built once into ${XDG_CACHE_HOME:-$HOME/.cache}/convert_csv/mingw,
# each in a folder named by its source version and a hash of its build flags.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
source scripts/windows/common.sh

stages=("$@")
[[ ${#stages[@]} -gt 0 ]] || stages=(toolchain libs qt cli gui dist)
for stage in "${stages[@]}"; do
  case "$stage" in
    toolchain) install_toolchain ;;
    libs) build_libraries ;;
    qt) build_qt ;;
    qt-cached) qt_cached ;;
    cli) build_project cli ;;
    gui) build_project gui ;;
    dist) make_release ;;
    *) echo "unknown stage: $stage" >&2; exit 2 ;;
  esac
done

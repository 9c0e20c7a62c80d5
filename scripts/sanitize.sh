#!/usr/bin/env bash
# Builds and runs the tests under the sanitizers, each from its CMake preset:
#   asan  every test under AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/)
#   tsan  under ThreadSanitizer, the window built too: every test but the two that drive
#         widgets (build-tsan/)
# Usage: scripts/sanitize.sh [asan|tsan]...   (both when none is named)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --dev

presets=("$@")
[[ ${#presets[@]} -eq 0 ]] && presets=(asan tsan)
for preset in "${presets[@]}"; do
  case "$preset" in
    asan | tsan) ;;
    *) echo "sanitize.sh: unknown preset: $preset" >&2; exit 2 ;;
  esac
  echo "== $preset: configure and build" >&2
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  echo "== $preset: tests" >&2
  ctest --preset "$preset" -j "$(nproc)"
done

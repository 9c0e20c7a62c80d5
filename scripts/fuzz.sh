#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/) from the "fuzz" preset into build-fuzz/ and runs each
# for a given time, from seeds that fuzz/make_seeds.cpp writes with the test
# builders. A finding stops its target and fails the script; the input that
# caused it is kept in build-fuzz/findings/<target>/ and replays with
#   build-fuzz/<target> build-fuzz/findings/<target>/<file>
# Usage: scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]   (60 s, every target)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --dev

seconds="${1:-60}"
shift || true
targets=("$@")
[[ ${#targets[@]} -eq 0 ]] && targets=(xlsx_package xlsx_part compound_file biff xml2003 csv_writer html_page delimited_text)

build=build-fuzz
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target make_seeds "${targets[@]}"

rm -rf "$build/seeds"
"$build/make_seeds" "$build/seeds" tests/xls/fixtures

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
symbolizer=$(command -v llvm-symbolizer-14 || true)
[[ -n "$symbolizer" ]] && export ASAN_SYMBOLIZER_PATH="$symbolizer"

failed=()
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  findings="$build/findings/$target"
  mkdir -p "$corpus" "$findings"
  options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
           -artifact_prefix="$findings/")
  case "$target" in
    xlsx_package | xlsx_part | xml2003) options+=(-dict=fuzz/xml.dict) ;;
    html_page) options+=(-dict=fuzz/html.dict) ;;
  esac
  echo "== fuzzing $target for $seconds s" >&2
  if ! "$build/$target" "${options[@]}" "$corpus" "$build/seeds/$target" >"$build/$target.log" 2>&1; then
    failed+=("$target")
    tail -n 60 "$build/$target.log" >&2
  else
    grep -E "^stat::(number_of_executed_units|new_units_added)" "$build/$target.log" >&2 || true
  fi
done

if [[ ${#failed[@]} -gt 0 ]]; then
  echo "fuzz.sh: findings in: ${failed[*]} (inputs in $build/findings/)" >&2
  exit 1
fi
echo "fuzz.sh: no finding in ${targets[*]}" >&2

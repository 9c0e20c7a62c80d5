#!/usr/bin/env bash
# The large workbooks against the ISA-L inflate floor: wall time and CPU time
# (user + system) of the command line and of `inflate_floor --isal` on the same
# file, the two run alternately RUNS times, medians of each, and their ratios
# (targets: wall at most 2.0 times the floor's, CPU at most 3 times). Prints a
# Markdown section for bench/RESULTS.md.
#
#   bench/floor_ratio.sh BUILD_DIR [FILE...]   (default: bench's 1,000,000-row file and the mix)
#
# Environment: RUNS (pairs, median taken; 5), BENCH_DATA (/tmp/convert_csv_bench).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: bench/floor_ratio.sh BUILD_DIR [FILE...]}
shift
data=${BENCH_DATA:-/tmp/convert_csv_bench}
runs=${RUNS:-5}
mkdir -p "$data"

files=("$@")
if [[ ${#files[@]} -eq 0 ]]; then
  files=("$data/rows_1m.xlsx" "$data/mix_1m.xlsx")
fi
for file in "${files[@]}"; do
  if [[ ! -f "$file" ]]; then
    mix=()
    [[ "$(basename "$file")" == mix_* ]] && mix=(--mix)
    echo "== generating $file" >&2
    python3 "$root/bench/make_workbooks.py" --rows 1000000 --seed 1 "${mix[@]}" "$file"
  fi
done

median() {
  sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
rows=()
for file in "${files[@]}"; do
  times=$(mktemp)
  out=$(mktemp -d)
  for ((i = 0; i < runs; i++)); do
    /usr/bin/time -f "ours %e %U %S" -a -o "$times" "$build/convert_csv_cli" -q -o "$out/out.csv" "$file" >/dev/null 2>&1
    /usr/bin/time -f "floor %e %U %S" -a -o "$times" "$build/inflate_floor" --isal "$file" >/dev/null
  done
  rm -rf "$out"
  ours_wall=$(awk '$1 == "ours" { print $2 }' "$times" | median)
  ours_cpu=$(awk '$1 == "ours" { print $3 + $4 }' "$times" | median)
  floor_wall=$(awk '$1 == "floor" { print $2 }' "$times" | median)
  floor_cpu=$(awk '$1 == "floor" { print $3 + $4 }' "$times" | median)
  rm -f "$times"
  rows+=("$(awk -v f="$(basename "$file")" -v ow="$ours_wall" -v oc="$ours_cpu" -v fw="$floor_wall" -v fc="$floor_cpu" '
    function verdict(ok) { return ok ? "met" : "missed" }
    BEGIN { printf "| %s | %.2f | %.2f | %.2f | %.2f | %.2f (%s) | %.2f (%s) |", f, ow, oc, fw, fc,
            ow / fw, verdict(ow / fw <= 2.0), oc / fc, verdict(oc / fc <= 3.0) }')")
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

echo "## The large workbooks against the ISA-L inflate floor (\`bench/floor_ratio.sh\`)"
echo
echo "- Date: $(date -u '+%Y-%m-%d %H:%M UTC'); $(nproc) cores; load average before: $load_before; after: $load_after"
echo "- $runs alternating runs of each, medians; CPU is user + system time"
echo
echo "| file | ours wall s | ours CPU s | floor wall s | floor CPU s | wall ÷ floor (≤ 2.0) | CPU ÷ floor (≤ 3.0) |"
echo "|---|---:|---:|---:|---:|---:|---:|"
printf '%s\n' "${rows[@]}"

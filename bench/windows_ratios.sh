#!/usr/bin/env bash
# The ratios of bench/floor_ratio.sh, bench/batch.sh --small and the .xls floor for the
# Windows build under Wine, next to the Linux build's on the same files in the same run,
# each program alternating with its own floor. Both builds inflate with ISA-L, so both are
# held against ISA-L's inflate (inflate_floor --isal), as floor_ratio.sh holds the Linux
# build. Prints a Markdown section for bench/RESULTS.md.
#
#   bench/windows_ratios.sh LINUX_BUILD    (a Release build with CONVERT_CSV_BENCH=ON)
#
# Builds the Windows command line and the two floors into build-win-bench/ from the
# cached libraries (scripts/build-windows.sh libs first). Environment: RUNS (5),
# BENCH_DATA (/tmp/convert_csv_bench; the files of floor_ratio.sh, run.sh and batch.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
linux=$(cd "${1:?usage: bench/windows_ratios.sh LINUX_BUILD}" && pwd)
data=${BENCH_DATA:-/tmp/convert_csv_bench}
runs=${RUNS:-5}
source scripts/windows/common.sh
source scripts/windows/wine.sh

windows=$repo/build-win-bench
prefixes=("$(expat_prefix)" "$(libzip_prefix)")
for library in "${extra_libraries[@]}"; do prefixes+=("$("${library}_prefix")"); done
use_libraries "${prefixes[@]}"
cmake --preset windows-cli -B "$windows" -DCONVERT_CSV_TESTS=OFF -DCONVERT_CSV_BENCH=ON \
  -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
nice cmake --build "$windows" --target convert_csv_cli inflate_floor xls_floor >&2
cmake --build "$linux" --target convert_csv_cli inflate_floor xls_floor >&2

scratch=$(mktemp -d)
trap 'stop_wine; rm -rf "$scratch"' EXIT
start_wine "$scratch" >&2
# Wine's server stops 3 s after its last process, and starting it again (with the services
# a Wine session starts) adds about a second to the next run: the first Windows run of each
# round, after the Linux runs, paid it. A Windows machine has no such start; keep it running.
wineserver -p

median() {
  sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

# wall LABEL COMMAND...: appends "LABEL seconds" to $times.
wall() {
  local label=$1 start
  shift
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1
  echo "$label $((($(date +%s%N) - start) / 1000000))" >>"$times"
}

# row NAME A_LABEL B_LABEL: a table row of the medians of A and B and their ratio, per build.
row() {
  local name=$1 a=$2 b=$3 cells="" build ma mb
  for build in linux windows; do
    ma=$(awk -v l="$build.$a" '$1 == l { print $2 }' "$times" | median)
    mb=$(awk -v l="$build.$b" '$1 == l { print $2 }' "$times" | median)
    cells+=$(awk -v a="$ma" -v b="$mb" 'BEGIN { printf " %.3f | %.3f | %.2f |", a / 1000, b / 1000, a / b }')
  done
  echo "| $name |$cells"
}

run() {  # run BUILD PROGRAM ARGS...: the program of that build, natively or under Wine
  local build=$1 program=$2
  shift 2
  if [[ $build == linux ]]; then "$linux/$program" "$@"; else wine "$windows/$program.exe" "$@"; fi
}

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
times=$scratch/times
out=$scratch/out
mkdir -p "$out"
wine "$windows/convert_csv_cli.exe" --version >/dev/null 2>&1 || true  # Wine's first start is slow
rows=()
for ((i = 0; i < runs; i++)); do
  for build in linux windows; do
    for file in rows_1m.xlsx mix_1m.xlsx; do
      wall "$build.$file" run "$build" convert_csv_cli -q -o "$out/$build.csv" "$data/$file"
      wall "$build.$file.floor" run "$build" inflate_floor --isal "$data/$file"
    done
    wall "$build.xls" run "$build" convert_csv_cli -q -o "$out/$build.csv" "$data/rows_65k.xls"
    wall "$build.xls.floor" run "$build" xls_floor "$data/rows_65k.xls"
    wall "$build.one" run "$build" convert_csv_cli -q --output-dir "$out/$build" "$data/batch/small_300.xlsx"
    wall "$build.j1" run "$build" convert_csv_cli -q -j 1 --output-dir "$out/$build" "$data/batch/small_300"
    wall "$build.j2" run "$build" convert_csv_cli -q -j 2 --output-dir "$out/$build" "$data/batch/small_300"
  done
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)
sort -s -k1,1 "$times" | awk '{ printf "%s %.3f s\n", $1, $2 / 1000 }' >&2  # every run, for the record

echo "## The ratios on Windows (\`bench/windows_ratios.sh\`)"
echo
echo "- Date: $(date -u '+%Y-%m-%d %H:%M UTC'); $(nproc) cores; load average before: $load_before; after: $load_after"
echo "- The Windows build under Wine 8 and the Linux build, alternating, $runs runs of each, medians of the wall time"
echo "- Floors: ISA-L's inflate for .xlsx, the bare record walk for .xls"
echo
echo "| what | Linux: a s | Linux: b s | Linux a ÷ b | Windows: a s | Windows: b s | Windows a ÷ b |"
echo "|---|---:|---:|---:|---:|---:|---:|"
row "rows_1m.xlsx: ours ÷ inflate" rows_1m.xlsx rows_1m.xlsx.floor
row "mix_1m.xlsx: ours ÷ inflate" mix_1m.xlsx mix_1m.xlsx.floor
row "rows_65k.xls: ours ÷ record walk" xls xls.floor
row "300 small files: -j 1 ÷ one workbook" j1 one
row "300 small files: -j 1 ÷ -j 2" j1 j2

#!/usr/bin/env bash
# The command line on a batch, in two sections for bench/RESULTS.md (Markdown on
# standard output):
#
# 1. Folders of small workbooks (300 and 1,000 files of two sheets of 200 rows
#    by 3 columns, `make_workbooks.py --small`) with -j 1 and -j 2, against one
#    workbook that holds the same first-sheet rows: runs alternate, medians.
# 2. 1,000 small and 10 large workbooks in one folder, converted with -j 1 and
#    with -j <all cores>, against one process per file run one after the other.
#
#   bench/batch.sh CLI [--quick]     CLI: the convert_csv_cli to measure
#   bench/batch.sh CLI --small       the first section only
#
# Environment: BENCH_DATA (where the workbooks go; /tmp/convert_csv_bench),
# SMALL_ROWS (rows of each small workbook; 200), LARGE_ROWS (of each large one; 100000),
# RUNS (alternating runs of the first section; 5).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cli=$1
quick=0
small_only=0
[[ "${2:-}" == "--quick" ]] && quick=1
[[ "${2:-}" == "--small" ]] && small_only=1
data=${BENCH_DATA:-/tmp/convert_csv_bench}/batch
mkdir -p "$data"
small_rows=${SMALL_ROWS:-200}
large_rows=${LARGE_ROWS:-100000}
small_count=1000
large_count=10
if [[ $quick -eq 1 ]]; then
  small_count=50
  large_count=2
  large_rows=20000
fi
cores=$(nproc)
runs=${RUNS:-5}

# seconds COMMAND...: the wall time of one run, its output thrown away.
seconds() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1 || true
  end=$(date +%s%N)
  awk -v ns=$((end - start)) 'BEGIN { printf "%.3f", ns / 1e9 }'
}

median() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { printf "%.3f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# Section 1: folders of small workbooks against one workbook of their rows.
small_section() {
  local counts=(300 1000) count folder whole round load_start rounds=""
  [[ $quick -eq 1 ]] && counts=(30)
  load_start=$(uptime | sed 's/.*load average: //')
  echo "## Folders of small workbooks"
  echo
  echo "Each small workbook: two sheets of $small_rows rows by 3 columns (\`make_workbooks.py --small N --rows $small_rows --seed 1\`,"
  echo "about 16 KB); the single workbook holds the same rows on its two sheets. \`convert_csv_cli -q\` with"
  echo "\`--output-dir\`, every CSV replacing the one of the run before; $runs runs alternating, medians."
  echo "Load average (1, 5, 15 min) before: $load_start."
  echo
  echo "| files | one workbook of their rows s | -j 1 s | -j 2 s | -j 1 ÷ one workbook (≤ 3) | -j 1 ÷ -j 2 (≥ 1.8) |"
  echo "|---:|---:|---:|---:|---:|---:|"
  for count in "${counts[@]}"; do
    folder=$data/small_$count
    whole=$folder.xlsx
    if [[ ! -f "$whole" ]]; then
      echo "== generating $count small workbooks" >&2
      rm -rf "$folder"
      python3 "$root/bench/make_workbooks.py" --small "$count" --rows "$small_rows" --seed 1 "$folder"
    fi
    local t_whole=() t_one=() t_two=()
    rm -rf "$data/small_out"
    for ((round = 0; round < runs; round++)); do
      t_whole+=("$(seconds "$cli" -q --output-dir "$data/small_out/whole" "$whole")")
      t_one+=("$(seconds "$cli" -q -j 1 --output-dir "$data/small_out/j1" "$folder")")
      t_two+=("$(seconds "$cli" -q -j 2 --output-dir "$data/small_out/j2" "$folder")")
      echo "   $count files, round $round: ${t_whole[-1]} / ${t_one[-1]} / ${t_two[-1]} s" >&2
      rounds+="$count files, round $round: ${t_whole[-1]} / ${t_one[-1]} / ${t_two[-1]} s"$'\n'
    done
    local m_whole m_one m_two
    m_whole=$(median "${t_whole[@]}")
    m_one=$(median "${t_one[@]}")
    m_two=$(median "${t_two[@]}")
    diff -rq "$data/small_out/j1" "$data/small_out/j2" >/dev/null || echo "the outputs of -j 1 and -j 2 DIFFER" >&2
    echo "| $count | $m_whole | $m_one | $m_two | $(awk -v a="$m_one" -v b="$m_whole" 'BEGIN { printf "%.2f", a / b }') |" \
      "$(awk -v a="$m_one" -v b="$m_two" 'BEGIN { printf "%.2f", a / b }') |"
  done
  rm -rf "$data/small_out"
  echo
  echo "Load average after: $(uptime | sed 's/.*load average: //'). The runs (one workbook / -j 1 / -j 2):"
  echo
  printf '%s' "$rounds" | sed 's/^/    /'
  echo
}

small_section
[[ $small_only -eq 1 ]] && exit 0

load_before=$(uptime | sed 's/.*load average: //')

# One workbook of each size, copied under many names: the time is in the reading,
# not in the content, and the copies are made in a moment.
mkdir -p "$data/seed"
small_seed=$data/seed/small_$small_rows.xlsx
large_seed=$data/seed/large_$large_rows.xlsx
[[ -f "$small_seed" ]] || python3 "$root/bench/make_workbooks.py" --rows "$small_rows" --seed 1 "$small_seed"
[[ -f "$large_seed" ]] || python3 "$root/bench/make_workbooks.py" --rows "$large_rows" --seed 1 "$large_seed"
input=$data/input_${small_count}_${large_count}
if [[ ! -d "$input" ]]; then
  mkdir -p "$input"
  for ((i = 0; i < small_count; i++)); do cp "$small_seed" "$input/small_$(printf '%04d' "$i").xlsx"; done
  for ((i = 0; i < large_count; i++)); do cp "$large_seed" "$input/large_$(printf '%02d' "$i").xlsx"; done
fi
mapfile -t files < <(find "$input" -maxdepth 1 -name '*.xlsx' | sort)

one_by_one() {
  local file
  for file in "${files[@]}"; do
    "$cli" -q "$file"
  done
}

out=$data/out
rm -rf "$out"
echo "== batch: ${#files[@]} files, one process per file" >&2
separate=$(seconds one_by_one)
echo "   ${separate}s" >&2
find "$input" -maxdepth 1 -name '*.csv' -delete
echo "== batch: -j 1" >&2
batch_one=$(seconds "$cli" -q -j 1 --output-dir "$out/j1" "$input")
echo "   ${batch_one}s" >&2
echo "== batch: -j $cores" >&2
batch_all=$(seconds "$cli" -q -j "$cores" --output-dir "$out/jn" "$input")
echo "   ${batch_all}s" >&2
same=$(diff -rq "$out/j1" "$out/jn" >/dev/null && echo "identical" || echo "DIFFERENT")
rm -rf "$out"

ratio=$(awk -v a="$batch_all" -v b="$separate" 'BEGIN { printf "%.2f", a / b }')
verdict=$(awk -v a="$batch_all" -v b="$separate" -v cores="$cores" \
  'BEGIN { if (cores != 2) print "(target set for two cores)"; else print (a <= 0.6 * b ? "(met)" : "(missed)") }')

echo "## A batch on the command line"
echo
echo "$small_count workbooks of $small_rows rows and $large_count of $large_rows rows (\`bench/make_workbooks.py --seed 1\`)"
echo "in one folder, made by \`bench/batch.sh\`. Load average (1, 5, 15 min) before: $load_before; after: $(uptime | sed 's/.*load average: //')."
echo
echo "| how | wall s |"
echo "|---|---:|"
echo "| \`convert_csv_cli -q FILE\`, one process per file, one after the other | $separate |"
echo "| \`convert_csv_cli -q -j 1 FOLDER\` | $batch_one |"
echo "| \`convert_csv_cli -q -j $cores FOLDER\` | $batch_all |"
echo
echo "Batch on all cores ÷ one process per file: $ratio (≤ 0.6 on two cores) $verdict."
echo "The outputs of -j 1 and -j $cores are $same."

#!/usr/bin/env bash
# Measures the converter on a web page and a text file named .xls (100,000 rows,
# 10 columns, GBK) against LibreOffice and ssconvert on the same files in one run,
# and writes the section "Web pages and text named .xls" of bench/RESULTS.md.
#
#   bench/web_text.sh [ROWS]     (default 100000)
#
# Environment: RUNS (our runs, median taken; 3), TIME_LIMIT (seconds per other
# converter; 600), BENCH_DATA (/tmp/convert_csv_bench), BUILD (build folder with
# convert_csv_cli; build-bench, built in Release when missing).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build-bench}
data=${BENCH_DATA:-/tmp/convert_csv_bench}
runs=${RUNS:-3}
time_limit=${TIME_LIMIT:-600}
rows=${1:-100000}

if [[ ! -x $build/convert_csv_cli ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCONVERT_CSV_GUI=OFF >/dev/null
  cmake --build "$build" -j2 --target convert_csv_cli >/dev/null
fi
mkdir -p "$data"
html=$data/web_${rows}_gbk.xls
text=$data/text_${rows}_gbk.xls
[[ -f $html && -f $text ]] || python3 "$root/bench/make_web_text.py" --rows "$rows" "$html" "$text"

lines=$(mktemp)
profile=$(mktemp -d)
trap 'rm -rf "$lines" "$profile"' EXIT

# measure LABEL FILE COMMAND...: wall seconds and peak resident memory of one run.
measure() {
  local label=$1 file=$2 log status=ok start end
  shift 2
  log=$(mktemp)
  start=$(date +%s%N)
  if ! /usr/bin/time -v -o "$log" timeout "$time_limit" "$@" >/dev/null 2>&1; then
    status=failed
    grep -q 'non-zero status 124' "$log" && status=timeout
  fi
  end=$(date +%s%N)
  local peak
  peak=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$log")
  rm -f "$log"
  printf '%s %s %.3f %d %s\n' "$label" "$file" "$(awk -v ns=$((end - start)) 'BEGIN {print ns / 1e9}')" \
    "$((peak / 1024))" "$status" | tee -a "$lines" >&2
}

load_before=$(uptime | sed 's/.*load average: //')
for path in "$html" "$text"; do
  file=$(basename "$path")
  for ((i = 0; i < runs; i++)); do
    measure "convert_csv_cli#$i" "$file" "$build/convert_csv_cli" -q -o "$data/ours.csv" "$path"
  done
  out=$(mktemp -d)
  measure LibreOffice "$file" soffice -env:UserInstallation=file://"$profile" --headless \
    --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1' --outdir "$out" "$path"
  measure ssconvert "$file" ssconvert "$path" "$out/ssconvert.csv"
  rm -rf "$out"
done
load_after=$(uptime | sed 's/.*load average: //')

section=$(mktemp)
{
  echo "## Web pages and text named .xls"
  echo
  echo "Made by \`bench/web_text.sh\` on $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores; load average before:"
  echo "$load_before; after: $load_after. Files from \`bench/make_web_text.py --rows $rows\`: an HTML export in"
  echo "GBK ($(($(stat -c %s "$html") / 1048576)) MiB) and the same table as GBK tab-separated text"
  echo "($(($(stat -c %s "$text") / 1048576)) MiB). Ours: median of $runs runs; the others: one run each."
  echo
  echo "| file | program | wall s | peak MiB | result |"
  echo "|---|---|---:|---:|---|"
  for path in "$html" "$text"; do
    file=$(basename "$path")
    # Ours: the median wall time and the largest peak of the runs.
    grep "^convert_csv_cli#[0-9]* $file " "$lines" | sort -k3 -n | awk -v n="$runs" '
      { wall[NR] = $3; if ($4 > peak) peak = $4; file = $2; status = ($5 != "ok" ? $5 : status) }
      END { printf "| %s | convert_csv_cli | %.3f | %d | %s |\n", file, wall[int((n + 1) / 2)], peak,
            (status == "" ? "ok" : status) }'
    grep -v '^convert_csv_cli#' "$lines" | awk -v file="$file" '$2 == file {
      printf "| %s | %s | %.3f | %d | %s |\n", $2, $1, $3, $4, $5 }'
  done
  echo
} >"$section"
cat "$section" >&2

results=$root/bench/RESULTS.md
python3 - "$results" "$section" <<'PY'
import sys
path, section = sys.argv[1], open(sys.argv[2], encoding="utf-8").read()
text = open(path, encoding="utf-8").read()
head = "## Web pages and text named .xls"
start = text.find(head)
if start >= 0:
    end = text.find("\n## ", start + len(head))
    text = text[:start] + section + (text[end + 1:] if end >= 0 else "")
else:
    text = text.rstrip("\n") + "\n\n" + section
open(path, "w", encoding="utf-8").write(text)
PY

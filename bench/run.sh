#!/usr/bin/env bash
# Measures the converter against the floor that any .xlsx reader pays (inflating
# the package) and against the converters users would otherwise pick, on the
# same generated workbooks in one run, and a batch of many workbooks on the command
# line (bench/batch.sh), and writes bench/RESULTS.md.
#
#   bench/run.sh              the full run: 100,000 and 1,000,000 rows (.xlsx), 65,535 rows (.xls)
#   bench/run.sh --quick      small files only, to try the script out
#   bench/run.sh --xml2003    only the 100,000-row XML Spreadsheet 2003 (.xls), into its own
#                             section of bench/RESULTS.md, leaving the rest of the page as it is
#
# Environment: RUNS (runs of our converter and of the floor, median taken; 5),
# TIME_LIMIT (seconds for each other converter; 600), BENCH_DATA (where the
# workbooks and their CSV files go; /tmp/convert_csv_bench), BUILD (build folder).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build-bench}
data=${BENCH_DATA:-/tmp/convert_csv_bench}
runs=${RUNS:-5}
time_limit=${TIME_LIMIT:-600}
quick=0
xml2003_only=0
[[ "${1:-}" == "--quick" ]] && quick=1
[[ "${1:-}" == "--xml2003" ]] && xml2003_only=1

bash "$root/bench/setup.sh"

echo "== building (Release) in $build" >&2
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCONVERT_CSV_BENCH=ON >/dev/null
targets=(convert_csv_cli inflate_floor xls_floor)
# The window's benchmark needs the window program's library (Qt).
if grep -q '^build gui_stall' "$build/build.ninja" 2>/dev/null; then
  targets+=(gui_stall)
fi
cmake --build "$build" -j2 --target "${targets[@]}" >/dev/null

mkdir -p "$data"
source "$root/scripts/project_facts.sh"
suffix=$(output_suffix)
if [[ $quick -eq 1 ]]; then
  files=(rows_2k.xlsx:2000 rows_2k_b.xls:2000)
elif [[ $xml2003_only -eq 1 ]]; then
  files=(rows_100k_xml2003.xls:100000)
else
  files=(rows_100k.xlsx:100000 rows_1m.xlsx:1000000 rows_65k.xls:65535 rows_100k_xml2003.xls:100000)
fi
for file_rows in "${files[@]}"; do
  name=${file_rows%%:*}
  rows=${file_rows##*:}
  if [[ ! -f "$data/$name" ]]; then
    echo "== generating $name ($rows rows)" >&2
    format=()
    [[ "$name" == *_xml2003.xls ]] && format=(--xml2003)
    python3 "$root/bench/make_workbooks.py" --rows "$rows" --seed 1 "${format[@]}" "$data/$name"
  fi
done

results=$(mktemp)
trap 'rm -f "$results"' EXIT

# measure LABEL FILE COMMAND...: one run under /usr/bin/time -v and the time limit;
# appends "label file seconds peak_kib status" to the results.
measure_once() {
  local label=$1 file=$2
  shift 2
  local log
  log=$(mktemp)
  local status=ok start end
  start=$(date +%s%N)
  if ! /usr/bin/time -v -o "$log" timeout "$time_limit" "$@" >/dev/null 2>&1; then
    status=failed
    grep -q 'Command exited with non-zero status 124' "$log" && status=timeout
  fi
  end=$(date +%s%N)
  local wall peak
  wall=$(awk -v ns=$((end - start)) 'BEGIN { printf "%.3f", ns / 1e9 }')
  peak=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$log")
  rm -f "$log"
  echo "$label $file $wall $peak $status" >>"$results"
  echo "   $label: ${wall}s, $((peak / 1024)) MiB, $status" >&2
}

# The median wall time and the largest peak of RUNS runs.
measure_median() {
  local label=$1 file=$2
  shift 2
  local before
  before=$(wc -l <"$results")
  for ((i = 0; i < runs; i++)); do
    measure_once "$label#$i" "$file" "$@"
  done
  tail -n +"$((before + 1))" "$results" | sort -k3 -n | awk -v label="$label" -v n="$runs" '
    { wall[NR] = $3; if ($4 > peak) peak = $4; file = $2; if ($5 != "ok") status = $5 }
    END { print label, file, wall[int((n + 1) / 2)], peak, (status == "" ? "ok" : status) }' >>"$results.median"
}

profile=$(mktemp -d)
other_converters() {
  local file=$1 path=$data/$1 out
  out=$(mktemp -d)
  measure_once "LibreOffice" "$file" soffice -env:UserInstallation=file://"$profile" --headless \
    --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1' --outdir "$out" "$path"
  measure_once "ssconvert" "$file" ssconvert "$path" "$out/ssconvert.csv"
  if [[ "$file" == *.xlsx ]]; then
    measure_once "xlsx2csv" "$file" xlsx2csv "$path" "$out/xlsx2csv.csv"
  fi
  if [[ "$file" == *_xml2003.xls ]]; then
    :  # pandas reads no XML spreadsheet
  elif [[ "$file" == *.xlsx ]]; then
    measure_once "pandas" "$file" /usr/bin/python3 -c '
import sys, pandas
pandas.read_excel(sys.argv[1], header=None).to_csv(sys.argv[2], header=False, index=False)' "$path" "$out/pandas.csv"
  else
    # Debian 12 has xlrd 1.2, older than pandas.read_excel accepts: xlrd reads, pandas writes.
    measure_once "pandas+xlrd" "$file" /usr/bin/python3 -c '
import sys, pandas, xlrd
sheet = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
rows = [sheet.row_values(i) for i in range(sheet.nrows)]
pandas.DataFrame(rows).to_csv(sys.argv[2], header=False, index=False)' "$path" "$out/pandas.csv"
  fi
  rm -rf "$out"
}

load_before=$(uptime | sed 's/.*load average: //')
: >"$results.median"
for file_rows in "${files[@]}"; do
  file=${file_rows%%:*}
  echo "== $file" >&2
  measure_median "convert_csv_cli" "$file" "$build/convert_csv_cli" "$data/$file"
  if [[ "$file" == *.xlsx ]]; then
    measure_median "zlib_inflate" "$file" "$build/inflate_floor" "$data/$file"
    if "$build/inflate_floor" --isal "$data/$file" >/dev/null 2>&1; then
      measure_median "isal_inflate" "$file" "$build/inflate_floor" --isal "$data/$file"
    fi
  elif [[ "$file" != *_xml2003.xls ]]; then
    measure_median "xls_floor" "$file" "$build/xls_floor" "$data/$file"
  fi
  other_converters "$file"
done
grep -v '#' "$results" | grep -v '^convert_csv_cli \|^zlib_inflate \|^isal_inflate \|^xls_floor ' >>"$results.median" || true
load_after=$(uptime | sed 's/.*load average: //')
rm -rf "$profile"

gui_line=""
if [[ -x "$build/gui_stall" && $quick -eq 0 && $xml2003_only -eq 0 ]]; then
  echo "== GUI thread during a conversion of rows_1m.xlsx" >&2
  gui_log=$(mktemp)
  if QT_QPA_PLATFORM=offscreen "$build/gui_stall" "$data/rows_1m.xlsx" >"$gui_log" 2>"$gui_log.err"; then
    gui_line=$(tail -n 1 "$gui_log")
  else
    echo "   gui_stall failed:" >&2
    tail -n 5 "$gui_log.err" >&2
  fi
  rm -f "$gui_log" "$gui_log.err"
fi

batch_section=""
if [[ $quick -eq 0 && $xml2003_only -eq 0 ]]; then
  batch_section=$(bash "$root/bench/batch.sh" "$build/convert_csv_cli")
fi

# ---- the table --------------------------------------------------------------------
csv_size() {
  local base=${1%.*}
  stat -c %s "$data/$base$suffix" 2>/dev/null || echo 0
}

table=$(mktemp)
{
  echo "| file | program | wall s | peak MiB | result |"
  echo "|---|---|---:|---:|---|"
  sort -k2,2 -k1,1 "$results.median" | while read -r label file wall peak status; do
    printf '| %s | %s | %.3f | %d | %s |\n' "$file" "$label" "$wall" "$((peak / 1024))" "$status"
  done
} >"$table"

ratios=$(mktemp)
{
  echo "| file | ours ÷ floor: zlib inflate (≤ 1.5, stretch ≤ 1.0); .xls: its records walked (\`xls_floor\`) | fastest other ÷ ours | fastest other | peak ÷ (1.5 × CSV + 64 MiB) (≤ 1.0) |"
  echo "|---|---:|---:|---|---:|"
  for file_rows in "${files[@]}"; do
    file=${file_rows%%:*}
    awk -v file="$file" -v csv="$(csv_size "$file")" '
      $2 == file && $1 == "convert_csv_cli" { ours = $3; peak = $4 * 1024 }
      $2 == file && ($1 == "zlib_inflate" || $1 == "xls_floor") { floor = $3 }
      $2 == file && $1 != "convert_csv_cli" && $1 !~ /inflate$|_floor$/ && $5 == "ok" {
        if (best == "" || $3 < best) { best = $3; best_name = $1 } }
      function verdict(ok) { return ok ? " (met)" : " (missed)" }
      END {
        r1 = floor > 0 ? sprintf("%.2f", ours / floor) : "–"
        r2 = best != "" ? sprintf("%.1f", best / ours) : "–"
        r3 = csv > 0 ? sprintf("%.2f", peak / (1.5 * csv + 64 * 1048576)) : "–"
        # The targets: the 1,000,000-row .xlsx and the 65,535-row .xls.
        if (file ~ /1m\.xlsx$/) {
          r1 = r1 verdict(floor > 0 && ours / floor <= 1.5) (floor > 0 && ours <= floor ? ", stretch met" : "")
          r2 = r2 verdict(best == "" || best / ours >= 20)
          r3 = r3 verdict(csv > 0 && peak <= 1.5 * csv + 64 * 1048576)
        } else if (file ~ /_xml2003\.xls$/) {
          r2 = r2 verdict(best == "" || best / ours >= 10)
        } else if (file ~ /\.xls$/) {
          r2 = r2 verdict(best == "" || best / ours >= 10)
        }
        printf "| %s | %s | %s | %s | %s |\n", file, r1, r2, (best_name == "" ? "none finished" : best_name), r3 }' \
      "$results.median"
  done
} >"$ratios"
rm -f "$results.median"

cat "$table" "$ratios" >&2

if [[ $xml2003_only -eq 1 ]]; then
  # Its own section, replaced by each such run; a full run writes it with the rest.
  page=$root/bench/RESULTS.md
  section=$(mktemp)
  {
    echo "## XML Spreadsheet 2003 (\`bench/run.sh --xml2003\`)"
    echo
    echo "- Date: $(date -u '+%Y-%m-%d %H:%M UTC'); load average before: $load_before; after: $load_after"
    echo "- Our converter: median of $runs runs; LibreOffice and ssconvert: one run each, limit ${time_limit} s"
    echo
    cat "$ratios"
    echo
    cat "$table"
  } >"$section"
  awk -v section="$section" '
    /^## XML Spreadsheet 2003/ { skipping = 1; next }
    skipping && (/^## / || /^What limits each number/) { skipping = 0 }
    skipping { next }
    /^What limits each number/ && !done { while ((getline line < section) > 0) print line; print ""; done = 1 }
    { print }
    END { if (!done) { print ""; while ((getline line < section) > 0) print line } }' "$page" >"$page.new"
  mv "$page.new" "$page"
  rm -f "$section"
  echo "== wrote the XML Spreadsheet 2003 section of bench/RESULTS.md" >&2
elif [[ $quick -eq 0 ]]; then
  page=$root/bench/RESULTS.md
  old_page=$(mktemp)
  cp "$page" "$old_page" 2>/dev/null || : >"$old_page"
  {
    echo "# Benchmark results"
    echo
    echo "Made by \`bench/run.sh\` (reproduce with \`bash bench/run.sh\`; the workbooks come from"
    echo "\`bench/make_workbooks.py --seed 1\`). Every number below is from the same run."
    echo
    echo "- Date: $(date -u '+%Y-%m-%d %H:%M UTC')"
    echo "- Machine: $(lscpu | awk -F': *' '/^Model name/ {print $2}'), $(nproc) cores, $(free -g | awk '/^Mem/ {print $2}') GiB"
    echo "- Load average (1, 5, 15 min) before: $load_before; after: $load_after"
    echo "- Our converter and the inflate floor: median of $runs runs; every other converter: one run, limit ${time_limit} s"
    echo "- \`zlib_inflate\`: every entry of the package inflated with zlib, bytes thrown away; \`isal_inflate\`: the same with ISA-L"
    echo
    echo "## Ratios"
    echo
    cat "$ratios"
    echo
    echo "## Measurements"
    echo
    cat "$table"
    if [[ -n "$gui_line" ]]; then
      echo
      echo "## The window during a 1,000,000-row conversion"
      echo
      echo "$gui_line"
    fi
    if [[ -n "$batch_section" ]]; then
      echo
      echo "$batch_section"
    fi
    echo
    echo "What limits each number, and the profiles behind it: bench/README.md."
  } >"$page"
  # The sections that other scripts write (floor_ratio.sh, web_text.sh, windows_ratios.sh, ...)
  # stay, each with its own date; the XML spreadsheet's is measured in this run's tables.
  awk -v page="$page" '
    BEGIN { while ((getline line < page) > 0) if (line ~ /^## /) written[line] = 1; close(page) }
    /^## / { keep = !($0 in written) && $0 !~ /^## XML Spreadsheet 2003/ }
    /^What limits each number/ { keep = 0 }
    keep { kept = kept $0 "\n" }
    END { if (kept != "") printf "\n%s", kept >> page }' "$old_page"
  rm -f "$old_page"
  echo "== wrote bench/RESULTS.md" >&2
fi
rm -f "$table" "$ratios"

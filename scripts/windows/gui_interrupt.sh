# The window program interrupted from its console, under Wine and Xvfb: started from a console
# as cmd starts it (through windows_console_start), a large workbook converted through the
# dialog, and the console's Control+C sent while the job reads it. The window goes, the job
# still writes the whole CSV after that, and the program ends with status 0.
# Sourced by scripts/test-windows.sh after cli_cases.sh and gui_smoke.sh, which provide
# $build_dir, $repo, $suffix, log, wait_until, windows_path, with_xvfb, convert_by_keyboard, screenshot and
# $window_title.
#   run_gui_interrupt RESULTS RELEASE_FOLDER

run_gui_interrupt() {
  local out=$1/gui_interrupt release=$2
  rm -rf "$out" && mkdir -p "$out/job"
  cp "$1/cases/large.xlsx" "$out/job/large.xlsx"
  local csv="$out/job/large$suffix"
  if with_xvfb gui_interrupt_steps "$out" "$release" "$csv"; then
    log "window interrupted from its console: passed"
  else
    return 1
  fi
}

# The steps, in a subshell on Xvfb: each failure ends it with status 1.
gui_interrupt_steps() {
  local out=$1 release=$2 csv=$3
  # The console is the terminal that `script` lends.
  local command
  command=$(printf 'wine %q %q %q %q' "$build_dir/helpers/windows_console_start.exe" \
    "$(windows_path "$out/send")" "$(windows_path "$out/sent")" "$(windows_path "$release/convert_csv.exe")")
  script -qefc "$command" "$out/console" >/dev/null 2>&1 &
  local started=$!
  local window
  window=$(timeout 60 xdotool search --sync --onlyvisible --name "$window_title" | head -n 1) || { echo "no window" >&2; exit 1; }
  # A plain name: the Chinese ones are the smoke test's, and xdotool now and then drops a
  # character it has to map first.
  convert_by_keyboard "$window" "$(windows_path "$out/job/large.xlsx")" || { screenshot "$out/screen.png"; exit 1; }
  # The job's first line (the console's cursor sequences taken out) comes once the progress
  # page and its quit bindings are there; reading the workbook then takes most of a second.
  local started_reading=false
  for _ in $(seq 1 200); do
    if sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' "$out/console" | grep -q 正在读取文件; then
      started_reading=true
      break
    fi
    sleep 0.05
  done
  if ! $started_reading; then
    screenshot "$out/screen.png"
    echo "the job did not start" >&2
    exit 1
  fi
  touch "$out/send"
  local gone_at=
  for _ in $(seq 1 300); do
    if ! xdotool search --onlyvisible --name "$window_title" >/dev/null 2>&1; then
      gone_at=$(date +%s.%N)
      break
    fi
    sleep 0.1
  done
  local status=0
  wait "$started" || status=$?
  [[ -n $gone_at ]] || { echo "the window stays after Control+C" >&2; exit 1; }
  [[ -f $out/sent ]] || { echo "Control+C not sent" >&2; exit 1; }
  [[ $status -eq 0 ]] || { echo "status $status after Control+C" >&2; exit 1; }
  [[ -f $csv && $(wc -l <"$csv") -eq 200000 ]] || { echo "the CSV is not whole" >&2; exit 1; }
  # (Wine shows the window's going to X only once the GUI thread no longer waits for the job.)
  awk -v sent="$(stat -c %.9Y "$out/sent")" -v written="$(stat -c %.9Y "$csv")" 'BEGIN { exit !(written > sent) }' \
    || { echo "the job had ended before Control+C: nothing interrupted" >&2; exit 1; }
  if compgen -G "$out/job/~convert_csv-*.tmp" >/dev/null; then echo "a temporary file left" >&2; exit 1; fi
}

# The window program's interrupt watcher under Wine, against real console control events.
# Sourced by scripts/test-windows.sh, which provides $build_dir, log and windows_path.
#   run_interrupt_check RESULTS RELEASE_FOLDER   (the release folder holds the Qt DLLs)

# interrupt_check_run LOG LAST_LINE ARGUMENT RELEASE_FOLDER: runs the check program (with
# ARGUMENT unless it is empty); its last line must be LAST_LINE.
interrupt_check_run() {
  local log=$1 last=$2 argument=${3:-} release=$4
  local command
  # Control events need a console, and Wine gives a program one when its standard input is a
  # terminal: `script` lends it one.
  command=$(printf 'WINEPATH=%q wine %q %s >%q 2>&1' "$(windows_path "$release")" \
    "$build_dir-gui/helpers/windows_interrupt_check.exe" "$argument" "$log")
  timeout 120 script -qec "$command" /dev/null >/dev/null 2>&1 || true
  grep FAILED "$log" >&2 || true
  local found
  found=$(tail -n 1 "$log" | tr -d '\r')
  if [[ $found != "$last" ]]; then
    log "interrupt check${argument:+ $argument}: the last line is \"$found\", not \"$last\""
    return 1
  fi
}

run_interrupt_check() {
  local out=$1/interrupt release=$2 ok=true
  mkdir -p "$out"
  interrupt_check_run "$out/held.log" "all held" "" "$release" || ok=false
  interrupt_check_run "$out/given_back.log" "Control+C sent with neither watcher nor hold" --given-back \
    "$release" || ok=false
  $ok && log "interrupt check: passed"
  $ok
}

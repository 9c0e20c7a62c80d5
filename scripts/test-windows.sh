#!/usr/bin/env bash
# Tests the Windows build under Wine, in a throwaway Wine prefix:
#   scripts/test-windows.sh          the Qt-free test programs and the CLI end-to-end cases
#   scripts/test-windows.sh --gui    also the window program's smoke test, the release (zip,
#                                    import check, installer) and a silent install (needs Qt)
# Builds what is missing first (third-party libraries from the cache). Each test program is
# started once: every Wine start costs about a second.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
source scripts/windows/common.sh
source scripts/windows/wine.sh

with_gui=false
for option in "$@"; do
  case "$option" in
    --gui) with_gui=true ;;
    *) echo "usage: scripts/test-windows.sh [--gui]" >&2; exit 2 ;;
  esac
done

install_toolchain
build_libraries
build_project cli

results=$repo/build-win/test-results
rm -rf "$results" && mkdir -p "$results"
start_wine "$results"

passed=0
failed=0
failures=()
record() {  # NAME STATUS
  if [[ $2 -eq 0 ]]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    failures+=("$1")
  fi
}

# Unit tests: each program once, its GoogleTest summary in the log.
for program in "$build_dir"/tests/*.exe; do
  name=$(basename "$program" .exe)
  log "running $name"
  status=0
  (cd "$build_dir/tests" && run_wine "$program" --gtest_brief=1) >"$results/$name.log" 2>&1 || status=$?
  grep -E '^\[  (PASSED|FAILED|SKIPPED) ' "$results/$name.log" >&2 || tail -n 20 "$results/$name.log" >&2
  record "$name" "$status"
done

# Once every test program's Wine processes are gone: one run of the command-line program
# right after them once ended at once with status 1 and no output.
wineserver -w
source scripts/windows/cli_cases.sh
run_cli_cases

if $with_gui; then
  build_project gui
  # The window is tried as it ships: from the release folder, beside its DLLs.
  make_release
  source scripts/windows/gui_smoke.sh
  status=0
  run_gui_smoke "$results" "$(release_folder)" || status=$?
  record gui_smoke "$status"
  source scripts/windows/gui_interrupt.sh
  status=0
  run_gui_interrupt "$results" "$(release_folder)" || status=$?
  record gui_interrupt "$status"
  source scripts/windows/interrupt_check.sh
  status=0
  run_interrupt_check "$results" "$(release_folder)" || status=$?
  record interrupt_check "$status"
  source scripts/windows/installer_check.sh
  status=0
  run_installer_check || status=$?
  record installer "$status"
fi

stop_wine
if [[ ${#failures[@]} -gt 0 ]]; then
  echo "failed: ${failures[*]} (logs in $results)" >&2
fi
echo "windows: $passed passed, $failed failed"
[[ $failed -eq 0 ]]

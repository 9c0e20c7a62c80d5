# A smoke test of the window program under Wine and Xvfb: the window opens with its title and
# size, a workbook in a Chinese-named folder is converted through the file dialog by keyboard,
# the close request ends the program with status 0. A screenshot stays in the results.
# Sourced by scripts/test-windows.sh after cli_cases.sh, which provide run_wine, windows_path
# and $suffix.
#   run_gui_smoke RESULTS RELEASE_FOLDER

window_title="v$(release_version)：Tessaval"

# screenshot FILE: the whole Xvfb screen as a PNG.
screenshot() {
  xwd -root -silent >"$1.xwd"
  python3 "$repo/scripts/windows/xwd_to_png.py" "$1.xwd" "$1" && rm -f "$1.xwd"
}

# The visible windows' ids, sorted.
visible_windows() {
  xdotool search --onlyvisible --name '' 2>/dev/null | sort || true
}

# new_window BEFORE: the first visible window that the list BEFORE lacks; fails when none.
new_window() {
  local window
  window=$(comm -13 <(printf '%s\n' "$1") <(visible_windows) | head -n 1)
  [[ -n $window ]] && echo "$window"
}

# convert_by_keyboard WINDOW FILE: chooses FILE (its Windows path) in the window's file dialog
# and presses the convert button.
convert_by_keyboard() {
  # Xvfb has no window manager to activate windows: the keyboard focus is set directly.
  # The browse button has the focus first; the dialog takes the full path as its file name.
  # Wine hands the keys to its active window, the dialog once it is shown.
  local before
  before=$(visible_windows)
  xdotool windowfocus --sync "$1" key space
  wait_until 30 "the file dialog to open" new_window "$before" >/dev/null || return 1
  # The path is pasted, not typed: xdotool types a character that no key makes by
  # binding it to a spare key for a moment, and a busy Wine can read the key press
  # after it was unbound, losing the folder's Chinese characters.
  printf '%s' "$2" | xclip -selection clipboard 2>/dev/null  # it stays to serve the paste
  xdotool key ctrl+v
  xdotool key Return
  wait_until 30 "the file dialog to close" eval '[[ -z $(new_window "$before") ]]' || return 1
  xdotool windowfocus --sync "$1" key Tab key space
}

display_ready() {
  xdotool getdisplaygeometry >/dev/null 2>&1
}

# with_xvfb FUNCTION ARGUMENT...: runs FUNCTION in a subshell on a fresh Xvfb display.
with_xvfb() {
  local display=:$((90 + RANDOM % 100)) status=0
  Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
  local xvfb=$!
  (
    export DISPLAY=$display
    wait_until 30 "Xvfb to accept clients on $display" display_ready || exit 1
    "$@"
  ) || status=$?
  kill "$xvfb" 2>/dev/null || true
  return "$status"
}

run_gui_smoke() {
  local out=$1/gui release=$2
  mkdir -p "$out/报表目录"
  cp "$out/../cases/small.xlsx" "$out/报表目录/报表.xlsx"
  with_xvfb gui_smoke_steps "$out" "$release"
}

# The smoke test's steps, in a subshell on Xvfb: each failure ends it with status 1.
gui_smoke_steps() {
  local out=$1 release=$2
  run_wine "$release/convert_csv.exe" >"$out/out" 2>"$out/err" &
  local program=$!
  local window
  window=$(timeout 60 xdotool search --sync --onlyvisible --name "$window_title" | head -n 1) || { echo "no window" >&2; exit 1; }
  xdotool getwindowgeometry "$window" >"$out/geometry"
  grep -q 'Geometry: 450x250' "$out/geometry" || { echo "window size: $(cat "$out/geometry")" >&2; exit 1; }
  convert_by_keyboard "$window" "$(windows_path "$out/报表目录/报表.xlsx")" || { screenshot "$out/window.png"; exit 1; }
  local csv="$out/报表目录/报表$suffix"
  # The CSV comes by a rename once whole; the window says so when the job has ended.
  local done_status=0
  wait_until 30 "the CSV and the success message" eval \
    '[[ -s $csv ]] && grep -qF 你的文件已经成功转档为utf8格式的csv档案 "$out/err"' || done_status=$?
  screenshot "$out/window.png"
  [[ -s $csv ]] || { echo "no CSV written" >&2; exit 1; }
  ((done_status == 0)) || exit 1
  # The window writes what the command line writes, and its log reaches standard error.
  run_wine "$release/convert_csv_cli.exe" -q -o "$(windows_path "$out/cli.csv")" \
    "$(windows_path "$out/报表目录/报表.xlsx")" >/dev/null 2>&1
  cmp "$csv" "$out/cli.csv" || { echo "the window's CSV differs from the command line's" >&2; exit 1; }
  grep -qF '你的文件已经成功转档为utf8格式的csv档案' "$out/err" || { echo "no log on standard error" >&2; exit 1; }
  xdotool windowfocus --sync "$window" key alt+F4
  local status=0
  wait "$program" || status=$?
  [[ $status -eq 0 ]] || { echo "status $status after the close request" >&2; exit 1; }
}

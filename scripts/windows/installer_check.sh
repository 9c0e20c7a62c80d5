# The installer under Wine: a silent per-user install, the Start-menu entry, the installed
# programs starting, and a silent uninstall that leaves nothing. Sourced by scripts/test-windows.sh.

run_installer_check() {
  local setup
  setup=$(compgen -G "$repo/dist/convert_csv-*-win64-setup.exe" | head -n 1)
  [[ -n $setup ]] || { echo "no installer in dist/" >&2; return 1; }
  local user
  user=$(id -un)
  local folder=$WINEPREFIX/drive_c/users/$user/AppData/Local/Programs/convert_csv
  local entry="$WINEPREFIX/drive_c/users/$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/convert_csv.lnk"
  wine "$setup" /S || return 1
  [[ -f $folder/convert_csv.exe && -f $folder/platforms/qwindows.dll ]] || { echo "not installed" >&2; return 1; }
  [[ -f $entry ]] || { echo "no Start-menu entry" >&2; return 1; }
  wine "$folder/convert_csv_cli.exe" --help | grep -q '用法 / usage' || { echo "the installed CLI does not run" >&2; return 1; }
  wine "$folder/uninstall.exe" /S || return 1
  # The uninstaller finishes in a copy of itself that the silent run does not wait for.
  wait_until 20 "the uninstaller to remove the program and its Start-menu entry" \
    eval '[[ ! -e $folder && ! -e $entry ]]'
}

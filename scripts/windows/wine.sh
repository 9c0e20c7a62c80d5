# A throwaway Wine prefix for the tests: made fresh, removed by stop_wine.

start_wine() {
  local scratch=$1
  export WINEPREFIX=$scratch/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  rm -rf "$WINEPREFIX"
  log "preparing a Wine prefix"
  wineboot -i >/dev/null 2>&1
  wineserver -w
}

run_wine() {
  wine "$@"
}

# The Windows form (Z:\...) of an absolute Linux path. (winepath cuts long paths short.)
windows_path() {
  local path=${1//\//\\}
  printf 'Z:%s\n' "$path"
}

stop_wine() {
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}

#!/usr/bin/env bash
# Sets up, builds and starts the program; under Xvfb when there is no display.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" build/convert_csv
fi
exec build/convert_csv

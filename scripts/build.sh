#!/usr/bin/env bash
# Configures and builds into build/ from the "default" preset (the programs land directly there).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null
cmake --build --preset default

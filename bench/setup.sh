#!/usr/bin/env bash
# Installs what the benchmarks need besides the build's own packages: the tools
# that measure, and the converters that ours is compared with.
exec "$(dirname "$0")/../scripts/setup.sh" --bench

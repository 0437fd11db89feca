#!/usr/bin/env bash
# Builds everything and runs the benchmarks; prints one table. Not part of
# the test suite. Options go to bench_run (--quick for a short pass).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" bench
"$root/scripts/build.sh" >&2  # keeps the table alone on stdout
run="${BUILD_DIR:-$root/build}/bench/bench_run"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$run" "$@"
fi
# The real window on a virtual screen, as under a desktop: 24-bit, 60 Hz.
exec xvfb-run -a -s "-screen 0 1280x1024x24" "$run" "$@"

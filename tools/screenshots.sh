#!/usr/bin/env bash
# Shows each window program on a virtual X display and writes one PNG per page.
# Usage: tools/screenshots.sh OUTDIR   (BUILD_DIR selects the build, default build/)
# Needs xvfb-run and xdotool; builds the programs' binaries first if missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${BUILD_DIR:-$root/build}" 2>/dev/null && pwd) || { echo "no build directory; run scripts/build.sh" >&2; exit 1; }
[ $# -eq 1 ] || { echo "usage: $0 OUTDIR" >&2; exit 2; }
mkdir -p "$1"
out=$(cd "$1" && pwd)

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" env BUILD_DIR="$build" "$0" "$out"
fi

grab=$build/tools/grabwindow/grabwindow
[ -x "$grab" ] || cmake --build "$build" --target grabwindow >/dev/null

pages=(1-communication 2-send-sms 3-about)

# shoot NAME BINARY TITLE: start BINARY, find its window by TITLE, step through the pages.
shoot() {
  local name=$1 bin=$2 title=$3 wid pid i
  if [ ! -x "$bin" ]; then
    echo "skip $name: $bin not built"
    return 0
  fi
  "$bin" & pid=$!
  wid=$(timeout 20 xdotool search --sync --onlyvisible --name "^${title}\$" | head -n 1) || true
  if [ -z "$wid" ]; then
    echo "$name: no window titled '$title'" >&2
    kill "$pid" 2>/dev/null || true
    return 1
  fi
  # Focus a place inside the first page's left log box (it has no handler), so
  # Ctrl+Tab reaches the page control; the log boxes themselves let it pass.
  xdotool windowfocus --sync "$wid"
  xdotool mousemove --window "$wid" 100 200 click 1
  sleep 0.5
  local prev=
  for i in "${!pages[@]}"; do
    [ "$i" -eq 0 ] || { xdotool key ctrl+Tab; sleep 0.5; }
    local png=$out/$name-${pages[$i]}.png
    "$grab" "$wid" "$png"
    if [ -n "$prev" ] && cmp -s "$prev" "$png"; then
      echo "$name: page $((i + 1)) looks like page $i; the page switch did not happen" >&2
      status=1
    fi
    prev=$png
    echo "$png"
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

status=0
shoot vorpanel "$build/vorpanel/vorpanel" "Form1" || status=1
shoot vorsend "$build/vorsend/vorsend" "Quenzar SMS Sender  Version 5.60" || status=1
exit $status

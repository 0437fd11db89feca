#!/usr/bin/env bash
# Tries vorsend without a phone: builds it, starts the simulated phone on a
# pseudo-terminal and starts vorsend with that device in its port list.
# Usage: scripts/demo.sh              the window on your display; you click
#        scripts/demo.sh --headless   on a virtual display, driven by a script,
#                                     screenshots in demo-shots/ (or $DEMO_SHOTS)
#        scripts/demo.sh --build-only the demo's programs, nothing run (the
#                                     test command uses it to keep this working)
# The phone answers with a handset's timing (prompt after 100 ms, the network
# taking a message in 1 s); SIMPHONE_PROFILE=instant|usb-modem|flaky|huawei picks
# other manners (tools/simphone/simphone --help lists them).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# A build of its own, quick to make: no optimisation, no debug information, and
# the sources of each target compiled as a few large units (CMake's unity
# build), which parses the Qt headers once a unit instead of once a file.
# The tests and benchmarks keep their optimised build in build/.
build=${DEMO_BUILD_DIR:-$root/build-demo}
profile=${SIMPHONE_PROFILE:-handset}

headless=
build_only=
case "${1:-}" in
  "") ;;
  --headless) headless=1 ;;
  --build-only) build_only=1; headless=1 ;;
  *) echo "usage: $0 [--headless|--build-only]" >&2; exit 2 ;;
esac

if [ -z "$headless" ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: neither DISPLAY nor WAYLAND_DISPLAY is set, so the window cannot be shown here."
  echo "Run instead:  $0 --headless"
  echo "  (the same steps on a virtual X display, the window driven by a script, screenshots left in a folder)"
  if [ -t 0 ]; then
    read -r -p "Run it headless now? [y/N] " answer
    case "$answer" in [yY]*) exec "$0" --headless ;; esac
  fi
  exit 1
fi

"$root/scripts/deps.sh" demo
# Only the programs the demo runs; the tests are built by the test command.
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 \
        -DCMAKE_UNITY_BUILD=ON
fi
cmake --build "$build" -j"$(nproc)" --target vorsend simphone ${headless:+grabwindow}
[ -z "$build_only" ] || exit 0

if [ -n "$headless" ]; then
  shots=${DEMO_SHOTS:-$root/demo-shots}
  mkdir -p "$shots"
  shots=$(cd "$shots" && pwd)
  echo "Driving vorsend on a virtual display; the phone's lines are marked 'phone:'."
  status=0
  xvfb-run -a -s "-screen 0 1280x1024x24" /usr/bin/python3 "$root/tests/e2e/drive_vorsend.py" --use-display \
    --vorsend "$build/vorsend/vorsend" --simphone "$build/tools/simphone/simphone" --profile "$profile" --reports \
    --grabwindow "$build/tools/grabwindow/grabwindow" --ui "$root/vorsend/ComMainForm.ui" \
    --shots "$shots" || status=$?
  echo "Screenshots of each step: $shots"
  exit $status
fi

work=$(mktemp -d)
phone_pid=
cleanup() {
  if [ -n "$phone_pid" ]; then
    kill "$phone_pid" 2>/dev/null || true
    wait "$phone_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The phone prints a line for every command it answers and every SMS it
# receives; they show here while you use the window. It reports each message
# delivered, as +CDS (routed from the start, as a phone another program set
# up), so the window's logs show the report arriving after a send.
"$build/tools/simphone/simphone" --profile "$profile" --report delivered --cnmi 2,1,0,1,0 \
  --path-file "$work/device" &
phone_pid=$!
for _ in $(seq 100); do
  [ -s "$work/device" ] && break
  kill -0 "$phone_pid" 2>/dev/null || { echo "the simulated phone did not start" >&2; exit 1; }
  sleep 0.1
done
[ -s "$work/device" ] || { echo "the simulated phone gave no device path" >&2; exit 1; }
device=$(head -n 1 "$work/device")

echo "Simulated phone on $device. In the window: \"Search\", then \"Communicate to this  GSM\","
echo "then the buttons of \"Send SMS\". Close the window to end the demo."
VORSEND_EXTRA_PORTS="$device${VORSEND_EXTRA_PORTS:+:$VORSEND_EXTRA_PORTS}" "$build/vorsend/vorsend"

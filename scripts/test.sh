#!/usr/bin/env bash
# Builds everything and runs every test: the normal build, then the same
# tests built with AddressSanitizer and UndefinedBehaviorSanitizer, then a
# short, bounded libFuzzer run of each fuzz target (clang). After the normal
# tests the demo's own quick build is made, so the first README command keeps
# working. The normal stage
# includes tst_package, which builds the .deb and checks it.
# Usage: scripts/test.sh          everything (what .ci/run runs)
#        scripts/test.sh --quick  the normal build and the codec and serial
#                                 tests only, for the edit loop
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
quick=
case "${1:-}" in
  "") ;;
  --quick) quick=1 ;;
  *) echo "usage: $0 [--quick]" >&2; exit 2 ;;
esac
"$root/scripts/deps.sh" test
"$root/scripts/build.sh"
if [ -n "$quick" ]; then
  cd "${BUILD_DIR:-$root/build}" && exec ctest --output-on-failure --timeout 600 -j2 -L '^(codec|serial)$'
fi
(cd "${BUILD_DIR:-$root/build}" && ctest --output-on-failure --timeout 600 -j2)
# The demo's own quick build (unoptimised, unity) must keep compiling too.
"$root/scripts/demo.sh" --build-only

asan=${ASAN_BUILD_DIR:-$root/build-asan}
BUILD_DIR=$asan "$root/scripts/build.sh" -DVORSEND_SANITIZE=ON
(cd "$asan" && ctest --output-on-failure --timeout 600 -j2)

fuzz=${FUZZ_BUILD_DIR:-$root/build-fuzz}
if [ ! -f "$fuzz/build.ninja" ]; then
  cmake -S "$root" -B "$fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_COMPILER=clang++ -DVORSEND_FUZZ=ON
fi
cmake --build "$fuzz" --target fuzzers -j"$(nproc)"
cd "$fuzz" && ctest --output-on-failure --timeout 600 -j2

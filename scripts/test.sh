#!/usr/bin/env bash
# Builds everything and runs every test: the normal build, then the same
# tests built with AddressSanitizer and UndefinedBehaviorSanitizer, then a
# short, bounded libFuzzer run of each fuzz target (clang).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" test
"$root/scripts/build.sh"
(cd "${BUILD_DIR:-$root/build}" && ctest --output-on-failure --timeout 600 -j2)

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

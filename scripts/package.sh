#!/usr/bin/env bash
# Builds the Debian package of vorsend, vorpanel and vorsms in build/ (or
# $BUILD_DIR), building only the packaged programs, and prints its path.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/scripts/deps.sh" package
# Configured as scripts/build.sh does, so both share one build directory.
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" -j"$(nproc)" --target vorsend vorpanel vorsms packagefiles
(cd "$build" && cpack -G DEB)
ls "$build"/vorsend_*.deb

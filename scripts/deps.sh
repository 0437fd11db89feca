#!/usr/bin/env bash
# Installs the Debian packages this project needs, only those not installed.
# Usage: scripts/deps.sh build|test|demo|bench|package
set -euo pipefail

build_pkgs=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-base-dev-tools qt6-serialport-dev
            qt6-qpa-plugins libsqlite3-dev fonts-dejavu-core fonts-dejavu-extra fontconfig)
test_pkgs=(python3-gammu xvfb xauth xdotool xclip clang libclang-rt-14-dev)
demo_pkgs=(python3 xvfb xauth xdotool xclip)
bench_pkgs=(libbenchmark-dev xvfb xauth)
# cpack's DEB generator finds binaries with file and their dependencies with
# dpkg-shlibdeps; the package check reads the .deb with lintian and validates
# its AppStream metainfo with appstreamcli, and the example user unit with
# systemd-analyze.
package_pkgs=(dpkg-dev file lintian desktop-file-utils appstream systemd)

case "${1:-build}" in
  build) want=("${build_pkgs[@]}") ;;
  test)  want=("${build_pkgs[@]}" "${test_pkgs[@]}" "${package_pkgs[@]}") ;;
  demo)  want=("${build_pkgs[@]}" "${demo_pkgs[@]}") ;;
  bench) want=("${build_pkgs[@]}" "${bench_pkgs[@]}") ;;
  package) want=("${build_pkgs[@]}" "${package_pkgs[@]}") ;;
  *) echo "usage: $0 build|test|demo|bench|package" >&2; exit 2 ;;
esac

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing Debian packages: ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
"${sudo[@]}" apt-get update -q
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"

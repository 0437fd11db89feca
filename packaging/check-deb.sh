#!/usr/bin/env bash
# Builds the .deb from a build folder whose programs are built, and reads it
# back: the files it holds, its computed dependencies, both menu entries and
# their AppStream metainfo (appstreamcli validate: any note fails), lintian
# (errors and the warnings named below fail, other warnings are listed), the
# example systemd user unit (systemd-analyze verify: any note fails), and
# vorsms --version from the package unpacked into a scratch root.
# Usage: packaging/check-deb.sh BUILD_DIR OUT_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
rm -rf "$2"
mkdir -p "$2"
out=$(cd "$2" && pwd)

(cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log") || { cat "$out/cpack.log"; exit 1; }
debs=("$out"/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: expected one .deb in $out: ${debs[*]}"; exit 1; }
deb=${debs[0]}
echo "package: $deb"

fail=0
contents=$(dpkg-deb --contents "$deb")
for path in \
    ./usr/bin/vorsend \
    ./usr/bin/vorpanel \
    ./usr/bin/vorsms \
    ./usr/share/man/man1/vorsend.1.gz \
    ./usr/share/man/man1/vorpanel.1.gz \
    ./usr/share/man/man1/vorsms.1.gz \
    ./usr/share/applications/vorsend.desktop \
    ./usr/share/applications/vorpanel.desktop \
    ./usr/share/metainfo/org.example.quenzar.vorsend.metainfo.xml \
    ./usr/share/metainfo/org.example.quenzar.vorpanel.metainfo.xml \
    ./usr/share/icons/hicolor/scalable/apps/vorsend.svg \
    ./usr/share/doc/vorsend/copyright \
    ./usr/share/doc/vorsend/changelog.Debian.gz \
    ./usr/share/doc/vorsend/examples/70-vorsend-modem.rules \
    ./usr/share/doc/vorsend/examples/vorsms-watch@.service; do
  # The path is the last field of each line of the listing.
  if ! awk -v p="$path" '$NF == p { found = 1 } END { exit !found }' <<<"$contents"; then
    echo "FAIL: $path is not in the package"
    fail=1
  fi
done

depends=$(dpkg-deb --field "$deb" Depends)
echo "Depends: $depends"
for lib in libc6 libqt6core6 libqt6widgets6 libqt6serialport6 libsqlite3-0; do
  grep -Eq "(^|, )$lib( |,|$)" <<<"$depends" || { echo "FAIL: Depends lacks $lib"; fail=1; }
done

root=$out/root
dpkg-deb -x "$deb" "$root"
for entry in vorsend vorpanel; do
  desktop-file-validate "$root/usr/share/applications/$entry.desktop" ||
    { echo "FAIL: desktop-file-validate $entry.desktop"; fail=1; }
done

for entry in vorsend vorpanel; do
  metainfo=$root/usr/share/metainfo/org.example.quenzar.$entry.metainfo.xml
  # No network: the homepage is not fetched. Clean means no error, warning,
  # info or pedantic note at all.
  notes=$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1) && vrc=0 || vrc=$?
  echo "$notes"
  if [ $vrc -ne 0 ] || grep -Eq '^[EWIP]: ' <<<"$notes"; then
    echo "FAIL: appstreamcli validate $entry metainfo"
    fail=1
  fi
  # The metainfo launches the menu entry the package installs.
  launchable=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$metainfo")
  [ "$launchable" = "$entry.desktop" ] && [ -f "$root/usr/share/applications/$launchable" ] ||
    { echo "FAIL: $entry metainfo launches '$launchable', not the installed $entry.desktop"; fail=1; }
done

# The example unit as a user would start it, for /dev/ttyUSB0: a key the
# manager does not know is only a note there, and the unit would run without
# it. Its program is the unpacked one (verify wants it to exist).
if command -v systemd-analyze >/dev/null; then
  unitdir=$out/unit
  mkdir -p "$unitdir/runtime"
  chmod 700 "$unitdir/runtime"
  sed "s|/usr/bin/vorsms|$root/usr/bin/vorsms|" "$root/usr/share/doc/vorsend/examples/vorsms-watch@.service" \
    >"$unitdir/vorsms-watch@ttyUSB0.service"
  notes=$(XDG_RUNTIME_DIR=$unitdir/runtime systemd-analyze verify --user --man=no \
    "$unitdir/vorsms-watch@ttyUSB0.service" 2>&1) && vrc=0 || vrc=$?
  if [ $vrc -ne 0 ] || [ -n "$notes" ]; then
    echo "$notes"
    echo "FAIL: systemd-analyze verify vorsms-watch@.service"
    fail=1
  fi
else
  echo "note: no systemd-analyze, the example unit is not verified"
fi

upstream=$(dpkg-deb --field "$deb" Version)
upstream=${upstream%-*}
version=$("$root/usr/bin/vorsms" --version) || { echo "FAIL: vorsms --version from the package"; fail=1; }
echo "vorsms --version: $version"
grep -qF "$upstream" <<<"$version" || { echo "FAIL: vorsms --version does not name $upstream"; fail=1; }

# lintian exits 1 when it finds an error tag and 2 when it cannot run.
rc=0
lintian --tag-display-limit 0 "$deb" >"$out/lintian.log" 2>&1 || rc=$?
cat "$out/lintian.log"
if [ $rc -gt 1 ]; then
  echo "FAIL: lintian did not run (exit $rc)"
  fail=1
fi
if grep -q '^E: ' "$out/lintian.log"; then
  echo "FAIL: lintian reports errors"
  fail=1
fi
# Warnings for what this package provides: every program its man page, and
# the AppStream metainfo where and as lintian wants it.
if grep -Eq '^W: .*(no-manual-page|appstream-metadata)' "$out/lintian.log"; then
  echo "FAIL: lintian warns of a missing man page or of the AppStream metainfo"
  fail=1
fi

[ $fail -eq 0 ] && echo "package check passed"
exit $fail

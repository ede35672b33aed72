#!/usr/bin/env bash
# Builds the Debian packages with CPack, lists and checks their contents and dependencies, then
# unpacks both into a temporary root and runs the unpacked miraty headless against the unpacked
# development server until its main menu shows.
#   package_test.sh BUILD_DIR [ARCH]
# ARCH is the packages' Debian architecture (default: the build machine's); for another one
# (a cross build) the unpacked app runs under MIRATY_EMULATOR against MIRATY_NATIVE_SERVER, as
# reach_main_menu.sh describes, and the tools lack the report service (native builds only).
set -euo pipefail
build=$1
arch=${2:-$(dpkg --print-architecture)}
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d "${TMPDIR:-/tmp}/miraty-package-XXXXXX")
trap 'rm -rf "$tmp"' EXIT

fail() {
  echo "$*" >&2
  exit 1
}

(cd "$build" && cpack -G DEB -B "$tmp/packages" >"$tmp/cpack.log" 2>&1) ||
  { cat "$tmp/cpack.log" >&2; fail "cpack failed"; }
app=$(ls "$tmp"/packages/miraty_*_"$arch".deb)
tools=$(ls "$tmp"/packages/miraty-tools_*_"$arch".deb)
native=$([ "$arch" = "$(dpkg --print-architecture)" ] && echo yes || echo no)

for deb in "$app" "$tools"; do
  echo "== $(basename "$deb")"
  dpkg-deb --field "$deb"
  dpkg-deb --contents "$deb" | awk '{print $6}' | grep -v '/$' | grep -v '/content/kalvenor/'
done

for deb in "$app" "$tools"; do
  [ "$(dpkg-deb --field "$deb" Architecture)" = "$arch" ] || fail "$(basename "$deb") is not for $arch"
done

# Package of the app: the program, its install directory, desktop entry and icon; no loose
# screens, sounds or fonts (they are in the program's resources).
listing=$(dpkg-deb --contents "$app" | awk '{print $6}')
for file in ./usr/bin/miraty ./usr/share/miraty/db/brimo.idf ./usr/share/miraty/banner/default.jpg \
  ./usr/share/miraty/deploy/digests.txt ./usr/share/applications/miraty.desktop \
  ./usr/share/icons/hicolor/scalable/apps/miraty.svg; do
  grep -qx -- "$file" <<<"$listing" || fail "miraty package lacks $file"
done
! grep -E '\.(qml|wav|ttf)$|/timeline\.txt$' <<<"$listing" || fail "loose asset files in the package"
! grep -E 'miraty-(devserver|preview|provision|screens|make-packs)$' <<<"$listing" ||
  fail "tools in the app's package"
depends=$(dpkg-deb --field "$app" Depends)
for dep in libqt6quick6 libqt6qml6 libqt6multimedia6 libqt6network6 libsqlite3-0 libzip4 libssl3 \
  qml6-module-qtquick qml6-module-qtquick-shapes qml6-module-qtmultimedia qt6-qpa-plugins \
  qt6-wayland libqt6texttospeech6 qt6-speech-speechd-plugin speech-dispatcher espeak-ng; do
  grep -qE "(^|, )$dep( |,|$)" <<<"$depends" || fail "miraty does not depend on $dep: $depends"
done
desktop=$(dpkg-deb --fsys-tarfile "$app" | tar -xO ./usr/share/applications/miraty.desktop)
for line in "Type=Application" "Exec=miraty" "Icon=miraty" "Categories=Education;Kids;Qt;"; do
  grep -qx -- "$line" <<<"$desktop" || fail "miraty.desktop lacks $line"
done

# Package of the tools: the server with its sample content, the preview, the provisioning, the
# report service.
listing=$(dpkg-deb --contents "$tools" | awk '{print $6}')
report_server=./usr/bin/miraty-report-server
report_unit=./usr/lib/systemd/system/miraty-report-server.service
[ "$native" = yes ] || { report_server=""; report_unit=""; }
for file in ./usr/bin/miraty-devserver ./usr/bin/miraty-preview ./usr/bin/miraty-provision \
  $report_server $report_unit ./usr/share/miraty-devserver/content/kalvenor/miraty/tashvigh.zip \
  ./usr/share/miraty-devserver/content/panel/storage/pictures/banners/default.jpg; do
  grep -qx -- "$file" <<<"$listing" || fail "miraty-tools package lacks $file"
done
if [ "$native" = yes ]; then
  # The report service's unit starts the packaged program.
  unit=$(dpkg-deb --fsys-tarfile "$tools" | tar -xO "$report_unit")
  program=$(sed -n 's/^ExecStart=\([^ ]*\).*/\1/p' <<<"$unit")
  grep -qx -- ".$program" <<<"$listing" || fail "the unit starts $program, which the package lacks"
  grep -qx -- 'ExecReload=/bin/kill -HUP $MAINPID' <<<"$unit" ||
    fail "the unit cannot reload its configuration"
fi
depends=$(dpkg-deb --field "$tools" Depends)
grep -qE "(^|, )miraty \(= [0-9.]+\)" <<<"$depends" || fail "miraty-tools does not depend on miraty"
# What the tools link: cpp-httplib (the development server, the preview); natively also
# libmicrohttpd and libpq (the report service).
tool_deps=libcpp-httplib
if [ "$native" = yes ]; then
  tool_deps="$tool_deps libmicrohttpd12 libpq5"
else
  ! grep -q -- miraty-report-server <<<"$listing" || fail "a report service in $arch"
fi
for dep in $tool_deps; do
  grep -qE "(^|, )$dep" <<<"$depends" || fail "miraty-tools does not depend on $dep: $depends"
done

# Both packages install on this machine: apt finds every dependency (for another architecture,
# one dpkg has been told about with --add-architecture).
apt-get install --simulate "$app" "$tools" >"$tmp/apt.log" 2>&1 ||
  { cat "$tmp/apt.log" >&2; fail "apt-get cannot install the $arch packages"; }

# Unpacked, the app finds its screens in itself and the rest beside itself.
dpkg-deb --extract "$app" "$tmp/root"
dpkg-deb --extract "$tools" "$tmp/root"
machine=$(dpkg-architecture -a "$arch" -q DEB_HOST_GNU_CPU 2>/dev/null)
case $machine in x86_64) machine=x86-64 ;; aarch64) machine="ARM aarch64" ;; esac
for program in "$tmp"/root/usr/bin/*; do
  file "$program" | grep -q "$machine" || fail "$(basename "$program") is not a $arch program"
done
bash "$here/reach_main_menu.sh" "$tmp/root/usr/bin" "$tmp/run"

#!/usr/bin/env bash
# Builds the Debian packages with CPack, lists and checks their contents and dependencies, runs
# lintian on them (when installed), then installs both with dpkg into a temporary root, runs the
# installed miraty headless against the installed development server until its main menu shows,
# purges both and checks that nothing is left.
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
  ./usr/share/miraty/deploy/digests.txt ./usr/share/miraty/deploy/miraty.conf \
  ./usr/share/applications/miraty.desktop ./usr/share/doc/miraty/copyright \
  ./usr/share/doc/miraty/changelog.Debian.gz ./usr/share/man/man1/miraty.1.gz \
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
for line in "Type=Application" "Exec=miraty" "Icon=miraty" "Categories=Education;Qt;"; do
  grep -qx -- "$line" <<<"$desktop" || fail "miraty.desktop lacks $line"
done

# The changelog's newest entry is the packages' version.
version=$(dpkg-deb --field "$app" Version)
newest=$(dpkg-deb --fsys-tarfile "$app" | tar -xO ./usr/share/doc/miraty/changelog.Debian.gz |
  gzip -dc | head -n 1)
grep -qF "miraty ($version) " <<<"$newest" || fail "changelog.Debian.gz begins with $newest, not $version"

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
grep -qE "(^|, )miraty \(= [0-9.]+-[0-9]+\)" <<<"$depends" || fail "miraty-tools does not depend on miraty"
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

# lintian, when installed, finds no error and no warning; each of its remarks (I:) has its reason
# in docs/decisions.md.
if command -v lintian >/dev/null; then
  lintian --pedantic --display-info "$app" "$tools" 2>&1 | grep -v '^running with root' \
    >"$tmp/lintian.txt" || true
  cat "$tmp/lintian.txt"
  ! grep -E '^[EWX]: ' "$tmp/lintian.txt" || fail "lintian finds errors or warnings"
  for tag in $(sed -n 's/^[IP]: [^ ]* \([^ ]*\).*/\1/p' "$tmp/lintian.txt" | sort -u); do
    grep -q -- "\`$tag\`" "$here/../../docs/decisions.md" ||
      fail "lintian's remark $tag has no reason in docs/decisions.md"
  done
else
  echo "lintian is not installed: the packages are not checked with it"
fi

# Installed with dpkg into an empty root (the maintainer scripts run outside it, told where it is
# through DPKG_ROOT), the app finds its screens in itself and the rest beside itself.
root=$tmp/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
in_root() { dpkg --root="$root" --log=/dev/null --force-script-chrootless "$@"; }
[ "$native" = yes ] || in_root --add-architecture "$arch"
in_root --force-depends --install "$app" "$tools" >"$tmp/dpkg.log" 2>&1 ||
  { cat "$tmp/dpkg.log" >&2; fail "dpkg cannot install the packages"; }
machine=$(dpkg-architecture -a "$arch" -q DEB_HOST_GNU_CPU 2>/dev/null)
case $machine in x86_64) machine=x86-64 ;; aarch64) machine="ARM aarch64" ;; esac
for program in "$tmp"/root/usr/bin/*; do
  file "$program" | grep -q "$machine" || fail "$(basename "$program") is not a $arch program"
done
bash "$here/reach_main_menu.sh" "$root/usr/bin" "$tmp/run"

# The report service's unit keeps no privilege: systemd rates its exposure at most 2.5 ("OK").
if [ "$native" = yes ] && command -v systemd-analyze >/dev/null; then
  systemd-analyze security --offline=yes --threshold=25 --root="$root" \
    miraty-report-server.service >"$tmp/security.txt" 2>&1 ||
    { cat "$tmp/security.txt" >&2; fail "the report service's unit is rated above 2.5"; }
  tail -n 1 "$tmp/security.txt"
fi

# The development server wrote the app's deployment data into the install tree; purged, the
# packages leave nothing behind but dpkg's own records.
in_root --purge miraty-tools miraty >"$tmp/dpkg.log" 2>&1 ||
  { cat "$tmp/dpkg.log" >&2; fail "dpkg cannot purge the packages"; }
left=$(find "$root" -mindepth 1 -not -path "$root/var" -not -path "$root/var/lib" \
  -not -path "$root/var/lib/dpkg" -not -path "$root/var/lib/dpkg/*")
[ -z "$left" ] || fail "purged, the packages leave behind: $left"
echo "purged: nothing left"

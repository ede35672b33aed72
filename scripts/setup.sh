#!/usr/bin/env bash
# Installs every Debian package Miraty needs to build, run and test.
# Safe to run again: apt-get skips what is already installed.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git clang-format
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
  qml6-module-qtqml qml6-module-qtqml-workerscript qml6-module-qtquick
  qml6-module-qtquick-window qml6-module-qtquick-shapes qml6-module-qtquick-timeline
  qt6-quicktimeline-dev qt6-multimedia-dev qml6-module-qtmultimedia
  qt6-svg-dev libqt6svg6 qt6-qpa-plugins libgl-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  libsqlite3-dev sqlite3 zlib1g-dev libzip-dev zipcmp zipmerge ziptool zip unzip libssl-dev
  openssl ca-certificates dpkg-dev file lintian help2man
  libcurl4-openssl-dev libcpp-httplib-dev libgtest-dev googletest curl libseccomp-dev
  fonts-dejavu-core fontconfig
  clang-14 libclang-rt-14-dev
  libpq-dev postgresql chromium chromium-driver nlohmann-json3-dev libmicrohttpd-dev
  xvfb xauth libgl1-mesa-dri libglx-mesa0 libegl-mesa0
  qt6-wayland weston xdotool
  qt6-speech-dev qt6-speech-speechd-plugin speech-dispatcher espeak-ng
  at-spi2-core python3-pyatspi
)

# The linux-arm64 cross build (docs/linux-arm64.md): the cross compiler, the arm64 libraries
# beside the amd64 ones (Debian multiarch; Qt's code generators stay the amd64 ones), the
# platform plugins and QML modules its app loads, and user-mode emulation to run its tests.
# The report service (PostgreSQL, libmicrohttpd) stays amd64 only: libpq-dev is for one
# architecture at a time.
packages+=(crossbuild-essential-arm64 qemu-user-static)
arm64_packages=(
  qt6-base-dev qt6-declarative-dev qt6-multimedia-dev qt6-svg-dev libqt6svg6
  qt6-quicktimeline-dev qt6-qpa-plugins libgl-dev qt6-speech-dev
  qml6-module-qtqml qml6-module-qtqml-workerscript qml6-module-qtquick
  qml6-module-qtquick-window qml6-module-qtquick-shapes qml6-module-qtquick-timeline
  qml6-module-qtmultimedia qt6-wayland
  libsqlite3-dev zlib1g-dev libzip-dev libssl-dev libcpp-httplib-dev libgtest-dev
  libcurl4-openssl-dev libseccomp-dev
)
for p in "${arm64_packages[@]}"; do packages+=("$p:arm64"); done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
  $sudo dpkg --add-architecture arm64
fi
$sudo apt-get update -qq
# An arm64 library of a version other than its installed amd64 twin cannot sit beside it, so
# apt brings both to the archive's version.
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"

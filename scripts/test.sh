#!/usr/bin/env bash
# Sets up, builds and runs every test, headless. The app build is the ci preset: warnings are
# errors, and AddressSanitizer and UndefinedBehaviorSanitizer watch every test. Then the arm64
# build (the linux-arm64 preset, plain optimised) and its tests under qemu-aarch64-static
# user-mode emulation, against the ci build's development server (docs/linux-arm64.md).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# The host tools first (the generators, run once), then the app builds consuming their outputs:
# the split every cross build uses (docs/android.md, docs/linux-arm64.md).
cmake --preset host >/dev/null
cmake --build --preset host -j "$(nproc)"
cmake --preset ci -DMIRATY_HOST_DIR="$(pwd)/build-host" >/dev/null
cmake --build --preset ci -j "$(nproc)"
export QT_QPA_PLATFORM=offscreen
ctest --preset ci -j "$(nproc)"

cmake --preset linux-arm64 -DMIRATY_NATIVE_SERVER="$(pwd)/build-ci/stage/bin/miraty-devserver" >/dev/null
cmake --build --preset linux-arm64 -j "$(nproc)"
ctest --preset linux-arm64 -j "$(nproc)"

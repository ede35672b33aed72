#!/usr/bin/env bash
# Sets up, builds and runs every test, headless. The app build is the ci preset: warnings are
# errors, and AddressSanitizer and UndefinedBehaviorSanitizer watch every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# The host tools first (the generators, run once), then the app build consuming their outputs:
# the split a cross build for Android uses (docs/android.md).
cmake --preset host >/dev/null
cmake --build --preset host -j "$(nproc)"
cmake --preset ci -DMIRATY_HOST_DIR="$(pwd)/build-host" >/dev/null
cmake --build --preset ci -j "$(nproc)"
export QT_QPA_PLATFORM=offscreen
ctest --preset ci -j "$(nproc)"

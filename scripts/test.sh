#!/usr/bin/env bash
# Sets up, builds and runs every test, headless.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# The host tools first (the generators, run once), then the app build consuming their outputs:
# the split a cross build for Android uses (docs/android.md).
cmake --preset host >/dev/null
cmake --build --preset host -j "$(nproc)"
cmake --preset default -DMIRATY_HOST_DIR="$(pwd)/build-host" >/dev/null
cmake --build --preset default -j "$(nproc)"
export QT_QPA_PLATFORM=offscreen
ctest --preset default -j "$(nproc)"

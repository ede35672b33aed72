#!/usr/bin/env bash
# Takes the tour: the whole app, headless, driven the way a learner uses it against loopback
# servers with the sample content (start-up, the shared packs arriving, the carousel to
# science, a lesson pack download, a lesson movie, an exercise answered in its movie, the stars,
# the science report page and sending the report card). It saves a PNG of every screen on the
# way, and of a few moments in between, into build/tour (set MIRATY_TOUR_DIR to change it).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target test_tour

export QT_QPA_PLATFORM=offscreen
export MIRATY_TOUR_DIR="${MIRATY_TOUR_DIR:-$root/build/tour}"
mkdir -p "$MIRATY_TOUR_DIR"
"$root/build/tests/test_tour"
echo "Tour screenshots: $MIRATY_TOUR_DIR"
ls "$MIRATY_TOUR_DIR"

#!/usr/bin/env bash
# The layering check on a copy of src/: it passes on the copy as it stands and fails, naming
# the file, once an upward include is planted in it (between the folders of src/, and between
# the folders of platform/qt).
set -euo pipefail
check="$1"
src="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$src" "$work/src"

bash "$check" "$work/src" >/dev/null || { echo "the unchanged copy should pass"; exit 1; }

# The catalogue, low in the layers, reaching up into the shell.
planted="$work/src/catalogue/catalogue.cpp"
sed -i '0,/^#include/s//#include "shell\/navigation.h"\n#include/' "$planted"
if output="$(bash "$check" "$work/src")"; then
  echo "the check passed with an upward include planted:"
  echo "$output"
  exit 1
fi
grep -q 'catalogue/catalogue.cpp includes shell/navigation.h' <<<"$output" || {
  echo "the check failed without naming the planted include:"
  echo "$output"
  exit 1
}
# Inside platform/qt: the event loop's folder reaching up into the stage's.
inside_qt="$work/src/platform/qt/loop/planted_upward.cpp"
mkdir -p "$(dirname "$inside_qt")"
printf '#include "platform/qt/stage/qt_stage.h"\n' > "$inside_qt"
sed -i '0,/#include "shell\/navigation.h"/s///' "$planted"
if output="$(bash "$check" "$work/src")"; then
  echo "the check passed with an include planted from platform/qt/loop up into platform/qt/stage:"
  echo "$output"
  exit 1
fi
grep -q 'platform/qt/loop/planted_upward.cpp includes platform/qt/stage/qt_stage.h' <<<"$output" || {
  echo "the check failed without naming the include planted inside platform/qt:"
  echo "$output"
  exit 1
}
echo "the planted upward includes were found"

#!/usr/bin/env bash
# The layering check on a copy of src/: it passes on the copy as it stands and fails, naming
# the file, once an upward include is planted in it.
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
echo "the planted upward include was found"

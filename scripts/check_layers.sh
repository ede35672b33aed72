#!/usr/bin/env bash
# Fails when a file under src/ includes a folder above its own. Each folder may include itself
# and the folders listed after it here (the same list stands in README's "Find your way"):
#
#   platform      -> (nothing else)
#   platform/qt   -> platform
#   catalogue     -> platform
#   context       -> (nothing else)
#   progress      -> context catalogue platform
#   lessons       -> progress context catalogue platform
#   content       -> context catalogue platform
#   shell         -> content progress context catalogue platform
#   app/views     -> content lessons progress context catalogue platform/qt platform
#   app           -> shell app/views content lessons progress context catalogue platform/qt platform
#
# src/CMakeLists.txt links one library per folder along the same directions.
#
# Inside platform/qt the folders by subsystem are layers too, lowest first; each includes only
# itself and the folders before it (qt_runtime, at the top of platform/qt, puts them together):
#
#   loop text speech transfers pictures stage movies movie_host movie_displays
#
# Usage: check_layers.sh [SRC_FOLDER]   (default: the src/ folder beside this script's folder)
set -euo pipefail

declare -A allowed=(
  [platform]=""
  [platform/qt]="platform"
  [catalogue]="platform"
  [context]=""
  [progress]="context catalogue platform"
  [lessons]="progress context catalogue platform"
  [content]="context catalogue platform"
  [shell]="content progress context catalogue platform"
  [app/views]="content lessons progress context catalogue platform/qt platform"
  [app]="shell app/views content lessons progress context catalogue platform/qt platform"
)

src="${1:-$(cd "$(dirname "$0")/../src" && pwd)}"
[ -d "$src" ] || { echo "check_layers: no folder $src" >&2; exit 2; }

# The layer of a path below src/: "platform/qt" or "app/views" for those folders, else the first
# folder.
layer_of() {
  case "$1" in
    platform/qt/*) echo "platform/qt" ;;
    app/views/*) echo "app/views" ;;
    */*) echo "${1%%/*}" ;;
    *) echo "" ;;
  esac
}

# The folders of platform/qt, lowest first.
qt_folders=(loop text speech transfers pictures stage movies movie_host movie_displays)

# The place of a platform/qt folder in that order, or -1 for a file outside them.
qt_rank() {
  local folder i
  case "$1" in
    platform/qt/*/*) folder="${1#platform/qt/}"; folder="${folder%%/*}" ;;
    *) echo -1; return ;;
  esac
  for i in "${!qt_folders[@]}"; do
    [ "${qt_folders[$i]}" = "$folder" ] && { echo "$i"; return; }
  done
  echo -1
}

faults=0
while IFS= read -r -d '' file; do
  relative="${file#"$src"/}"
  own="$(layer_of "$relative")"
  [ -n "$own" ] || continue
  if [ -z "${allowed[$own]+set}" ]; then
    echo "$relative: the folder $own has no place in the layers (add it to scripts/check_layers.sh)"
    faults=$((faults + 1))
    continue
  fi
  while IFS= read -r included; do
    target="$(layer_of "$included")"
    # Includes without a folder are the file's own folder's; others outside src/ are not ours.
    [ -n "$target" ] && [ -n "${allowed[$target]+set}" ] || continue
    if [ "$target" = "$own" ]; then
      if [ "$own" = "platform/qt" ]; then
        from="$(qt_rank "$relative")" to="$(qt_rank "$included")"
        if [ "$from" -ge 0 ] && [ "$to" -gt "$from" ]; then
          echo "$relative includes $included: platform/qt/${qt_folders[$from]} may include only the folders before it (${qt_folders[*]:0:$from})"
          faults=$((faults + 1))
        fi
      fi
      continue
    fi
    if [[ " ${allowed[$own]} " != *" $target "* ]]; then
      echo "$relative includes $included: $own may include only ${allowed[$own]:-itself}"
      faults=$((faults + 1))
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)

if [ "$faults" -gt 0 ]; then
  echo "check_layers: $faults include(s) point upward"
  exit 1
fi
echo "check_layers: every include under $src points downward"

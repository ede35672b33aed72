#!/usr/bin/env bash
# Kills the app at random moments while it installs a large lesson pack (and the shared packs),
# then starts it again, many times over; after each kill and each restart it checks that every
# pack folder present holds exactly the pack's files, and once settled that no archive,
# staging folder or temporary file is left. The quick table of cut points runs in the test
# suite (tests/crash); this is the long version. Needs a build (cmake --build --preset default).
#
#   bash scripts/crash_soak.sh [rounds = 40] [pack megabytes = 64]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-40}
megabytes=${2:-64}
build=build
child=$build/tests/miraty_install_child
server=$build/stage/bin/miraty-devserver
# The sample content the staged server serves by default, wherever the build keeps its host
# tools' outputs (the build links it here).
samples=$build/stage/share/miraty-devserver/content/kalvenor/miraty
for f in "$child" "$server"; do
  [[ -x $f ]] || { echo "missing $f: build first" >&2; exit 2; }
done
for f in "$samples/tashvigh.zip" "$samples/tizer.zip"; do
  [[ -f $f ]] || { echo "missing $f: build first" >&2; exit 2; }
done

work=$(mktemp -d /tmp/miraty-soak-XXXXXX)
server_pid=
cleanup() {
  [[ -n $server_pid ]] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Served content: the sample shared packs and a lesson pack of incompressible movies.
mkdir -p "$work/server/kalvenor/miraty/olum" "$work/src/f2" "$work/expected"
cp "$samples/tashvigh.zip" "$samples/tizer.zip" "$work/server/kalvenor/miraty/"
for k in 1 2 3 4 5 6 7 8; do
  head -c $((megabytes * 1024 * 1024 / 8)) /dev/urandom > "$work/src/f2/o_f2_a$k.mmv"
done
(cd "$work/src" && zip -q -r "$work/server/kalvenor/miraty/olum/f2.zip" f2)
for pack in tashvigh.zip tizer.zip olum/f2.zip; do
  unzip -q -o "$work/server/kalvenor/miraty/$pack" -d "$work/expected/$(dirname "$pack")"
done

port=$((20000 + RANDOM % 20000))
"$server" --install-dir "$work/install" --content-dir "$work/server" --state-dir "$work/state" \
  --https-port "$port" --http-port $((port + 1)) > "$work/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 100); do
  [[ -f $work/install/deploy/digests.txt ]] && break
  sleep 0.1
done
sleep 0.5

failures=0
fail() {
  echo "round $round: $*" >&2
  failures=$((failures + 1))
}

# Every pack folder present holds exactly its pack's files, byte for byte.
check_packs() {
  local storage=$1 when=$2
  for folder in tashvigh tizer olum/f2; do
    [[ -e $storage/orvane/miraty/$folder ]] || continue
    diff -r -q "$work/expected/$folder" "$storage/orvane/miraty/$folder" > /dev/null ||
      fail "$when: $folder is in place but not whole"
  done
}

check_settled() {
  local storage=$1 left
  left=$(find "$storage/orvane" \( -name '*.zip' -o -name '*:*' \) | head -3)
  [[ -z $left ]] || fail "left after settling: $left"
  [[ -d $storage/orvane/miraty/tashvigh && -d $storage/orvane/miraty/tizer ]] ||
    fail "the shared packs are not in place after settling"
}

run_child() {  # storage [--lesson 512]
  local storage=$1
  shift
  "$child" --storage "$storage" --deployment "$work/install" "$@" > "$work/child.log" 2>&1
}

# One whole install, to know how long the window for a kill is.
start=$(date +%s%N)
round=0
run_child "$work/whole" --lesson 512 || fail "a whole install did not settle"
whole_ms=$((($(date +%s%N) - start) / 1000000))
check_packs "$work/whole" "whole run"
echo "a whole install takes $whole_ms ms; $rounds rounds of random kills follow"

for round in $(seq "$rounds"); do
  storage=$work/storage
  rm -rf "$storage" && mkdir -p "$storage"
  "$child" --storage "$storage" --deployment "$work/install" --lesson 512 > "$work/cut.log" 2>&1 &
  pid=$!
  # Any moment of the install; every other round within its last half, where the lesson pack
  # is written, unpacked and put in place.
  delay=$((RANDOM * whole_ms / 32767))
  ((round % 2 == 0)) && delay=$((whole_ms / 2 + RANDOM * whole_ms / 2 / 32767))
  sleep "$(awk -v ms=$delay 'BEGIN { printf "%.3f", ms / 1000 }')"
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  phase=$(grep -oE '(FILE --->|placing |removing archive ).*' "$work/cut.log" | tail -1 |
    sed "s|$work/storage/||" || true)
  echo "round $round: killed ${phase:+after }${phase:-before extraction}"
  check_packs "$storage" "after the kill (${phase:-before extraction})"
  run_child "$storage" || fail "the restart did not settle"
  check_packs "$storage" "after the restart"
  check_settled "$storage"
done
echo "$rounds rounds, $failures failures"
[[ $failures -eq 0 ]]

#!/usr/bin/env bash
# A class of 60 behind one address (with 40 idle kept-alive connections from it) and a teacher
# with her device cookie among 64 guessers, against the report service on an SQLite file.
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j 4 --target bench_report_class
work=$(mktemp -d /tmp/miraty-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
build/stage/bin/bench_report_class "$work/reports.sqlite"

#!/usr/bin/env bash
# The report service under load on both backends: 10 000 report cards from 50 concurrent
# clients to SQLite, undisturbed and under attack, then the same to a throwaway PostgreSQL
# server started here (and stopped at the end). Arguments: [posts] [clients].
set -euo pipefail
cd "$(dirname "$0")/../.."
posts=${1:-10000}
clients=${2:-50}
bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j 4 --target bench_report_load
state=build/bench-postgres
trap 'bash tests/school/postgres.sh stop "$state" >/dev/null' EXIT
bash tests/school/postgres.sh start "$state" >/dev/null
work=$(mktemp -d /tmp/miraty-bench.XXXXXX)
build/stage/bin/bench_report_load "$work/reports.sqlite" "$posts" "$clients"
rm -rf "$work"
build/stage/bin/bench_report_load "$(cat "$state/url")" "$posts" "$clients"

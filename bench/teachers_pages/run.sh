#!/usr/bin/env bash
# The teachers' overview on 20 000 learners (or the first argument), on SQLite and on a
# throwaway PostgreSQL server started here (and stopped at the end).
set -euo pipefail
cd "$(dirname "$0")/../.."
learners=${1:-20000}
bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j 4 --target bench_teachers_pages
state=build/bench-postgres
trap 'bash tests/school/postgres.sh stop "$state" >/dev/null' EXIT
bash tests/school/postgres.sh start "$state" >/dev/null
work=$(mktemp -d /tmp/miraty-bench.XXXXXX)
build/stage/bin/bench_teachers_pages "$work/reports.sqlite" "$learners"
rm -rf "$work"
build/stage/bin/bench_teachers_pages "$(cat "$state/url")" "$learners"

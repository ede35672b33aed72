#!/usr/bin/env bash
# The teachers' overview on 20 000 learners (or the first argument), on SQLite and on a
# throwaway PostgreSQL server started here (and stopped at the end).
set -euo pipefail
cd "$(dirname "$0")/../.."
learners=${1:-20000}
source bench/common/both_backends.sh
on_both_backends bench_teachers_pages "$learners"

# Sourced from the repo's root by the report service's benchmarks (under set -euo pipefail):
#   on_both_backends TARGET [ARGUMENTS...]
# builds TARGET in the default (optimised) build and runs it with the ARGUMENTS, first on a
# SQLite file in a fresh folder, then on a throwaway PostgreSQL server started here (and stopped
# when the script ends).
bench_postgres_state=build/bench-postgres

on_both_backends() {
  local target=$1
  shift
  bash scripts/setup.sh
  cmake --preset default >/dev/null
  cmake --build --preset default -j 4 --target "$target"
  trap 'bash tests/school/postgres.sh stop "$bench_postgres_state" >/dev/null' EXIT
  bash tests/school/postgres.sh start "$bench_postgres_state" >/dev/null
  local work
  work=$(mktemp -d /tmp/miraty-bench.XXXXXX)
  "build/stage/bin/$target" "$work/reports.sqlite" "$@"
  rm -rf "$work"
  "build/stage/bin/$target" "$(cat "$bench_postgres_state/url")" "$@"
}

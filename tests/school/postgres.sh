#!/usr/bin/env bash
# A throwaway PostgreSQL server for the tests and the load benchmark, from Debian's postgresql:
#   postgres.sh start STATE_DIR   initdb in a new folder below /tmp, start the server on a Unix
#                                 socket in that folder only (no TCP port), create database
#                                 "miraty" and write its connection string to STATE_DIR/url
#   postgres.sh stop STATE_DIR    stop the server and remove its folder
# Run as root (as CI does), the server runs as the unprivileged user "postgres" (or "nobody").
set -euo pipefail
command=${1:?start or stop}
state=$(realpath -m "${2:?state folder}")
mkdir -p "$state"
cd /tmp  # the server's user may not be allowed into the caller's folder

bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
if [ -z "$bindir" ]; then
  echo "postgres.sh: PostgreSQL is not installed (bash scripts/setup.sh installs it)" >&2
  exit 1
fi
owner=""
if [ "$(id -u)" -eq 0 ]; then
  owner=postgres
  id -u postgres >/dev/null 2>&1 || owner=nobody
fi
as_owner() {
  if [ -n "$owner" ]; then runuser -u "$owner" -- "$@"; else "$@"; fi
}

stop_server() {
  [ -f "$state/dir" ] || return 0
  local dir
  dir=$(cat "$state/dir")
  if [ -f "$dir/data/postmaster.pid" ]; then
    as_owner "$bindir/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null || true
  fi
  rm -rf "$dir"
  rm -f "$state/dir" "$state/url"
}

case "$command" in
  start)
    stop_server
    dir=$(mktemp -d /tmp/miraty-pg.XXXXXX)
    echo "$dir" > "$state/dir"
    [ -n "$owner" ] && chown "$owner" "$dir"
    as_owner "$bindir/initdb" -D "$dir/data" -U miraty --auth=trust -E UTF8 --locale=C.UTF-8 \
      >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
    as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
      -o "-c listen_addresses='' -k $dir -c max_connections=200" start >/dev/null \
      || { cat "$dir/server.log" >&2; exit 1; }
    as_owner "$bindir/createdb" -h "$dir" -U miraty miraty
    echo "postgresql://miraty@/miraty?host=$dir" > "$state/url"
    echo "PostgreSQL running: $(cat "$state/url")"
    ;;
  stop)
    stop_server
    echo "PostgreSQL stopped"
    ;;
  *)
    echo "postgres.sh: start or stop" >&2
    exit 2
    ;;
esac

#!/usr/bin/env bash
# Runs an installed Miraty against its installed development server, headless, until the app
# shows its main menu "maina".
#   reach_main_menu.sh BIN_DIR WORK_DIR [LOGGING_RULES]
# BIN_DIR holds miraty and miraty-devserver (each finds its data relative to itself); WORK_DIR
# gets the server's state, the app's storage, its screenshots and both logs (server.log,
# app.log). LOGGING_RULES, if given, is the app's QT_LOGGING_RULES. Fails when the server
# does not start or the main menu is not shown within a minute.
# For a cross build: MIRATY_EMULATOR (a command prefix such as "qemu-aarch64-static -L /") runs
# the app, and MIRATY_NATIVE_SERVER, if set, is a development server of the build machine that
# serves BIN_DIR's sample content and points BIN_DIR's install directory at itself; without it
# BIN_DIR's own server runs under the emulator too.
# With MIRATY_DEPLOY_DIR set, the server writes the deployment data there (--deploy-dir) and the
# app reads it from there, and the install directory is left as it is.
set -euo pipefail
bin=$1
work=$2
rules=${3:-}
mkdir -p "$work"

server=""
app=""
stop() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  [ -n "$server" ] && kill "$server" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap stop EXIT

# The server writes the app's deployment data once it listens; a taken port ends it at once,
# so try a few random ports.
install_dir=$(dirname "$bin")/share/miraty
read -r -a emulator <<<"${MIRATY_EMULATOR:-}"
server_command=(${emulator[@]+"${emulator[@]}"} "$bin/miraty-devserver")
if [ -n "${MIRATY_NATIVE_SERVER:-}" ]; then
  server_command=("$MIRATY_NATIVE_SERVER" --install-dir "$install_dir"
    --content-dir "$(dirname "$bin")/share/miraty-devserver/content")
fi
deploy_dir=$install_dir/deploy
if [ -n "${MIRATY_DEPLOY_DIR:-}" ]; then
  deploy_dir=$MIRATY_DEPLOY_DIR
  server_command+=(--deploy-dir "$deploy_dir")
fi
for _ in 1 2 3 4 5; do
  https=$((20000 + RANDOM % 20000))
  "${server_command[@]}" --state-dir "$work/state" --https-port "$https" \
    --http-port $((https + 1)) >"$work/server.log" 2>&1 &
  server=$!
  for _ in $(seq 1 100); do
    grep -q "^deployment written" "$work/server.log" && break
    kill -0 "$server" 2>/dev/null || break
    sleep 0.1
  done
  grep -q "^deployment written" "$work/server.log" && break
  wait "$server" 2>/dev/null || true
  server=""
done
if [ -z "$server" ]; then
  echo "miraty-devserver did not start:" >&2
  cat "$work/server.log" >&2
  exit 1
fi
grep -q "^download_server = https://127.0.0.1:$https$" "$deploy_dir/miraty.conf"

env QT_QPA_PLATFORM=offscreen MIRATY_STORAGE_DIR="$work/storage" \
  MIRATY_SCREENSHOT_DIR="$work/shots" ${rules:+QT_LOGGING_RULES="$rules"} \
  ${emulator[@]+"${emulator[@]}"} "$bin/miraty" >"$work/app.log" 2>&1 &
app=$!
# The screenshot's diagnostic line comes once its picture is written.
shown() { grep -q -- "-maina.png$" "$work/app.log"; }
for _ in $(seq 1 600); do
  shown && break
  kill -0 "$app" 2>/dev/null || break
  sleep 0.1
done
if ! shown; then
  echo "the installed miraty did not reach the main menu; its log:" >&2
  cat "$work/app.log" >&2
  exit 1
fi
echo "main menu reached: $(ls "$work/shots" | tr '\n' ' ')"

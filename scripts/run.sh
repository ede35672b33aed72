#!/usr/bin/env bash
# Sets up, builds and runs Miraty together with the local development server and the sample
# content. Without a display the app runs on Qt's offscreen platform; set MIRATY_SCREENSHOT_DIR
# to a folder to get a PNG of every screen the app shows (headless, it defaults to
# build/screenshots). MIRATY_HTTPS_PORT and MIRATY_HTTP_PORT choose the development server's
# ports (8443 and 8080). Stop with Ctrl-C.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target miraty miraty-devserver

# The staged tree: the server finds the sample content and the app's install directory
# relative to itself.
stage="$root/build/stage"
install_dir="$stage/share/miraty"
https_port=${MIRATY_HTTPS_PORT:-8443}
http_port=${MIRATY_HTTP_PORT:-8080}
"$stage/bin/miraty-devserver" --state-dir "$root/build/devserver" \
  --https-port "$https_port" --http-port "$http_port" &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT

# The server writes the deployment data that points the app at it; wait for it.
for _ in $(seq 1 100); do
  if ! kill -0 "$server" 2>/dev/null; then
    echo "run.sh: the development server did not start (its message is above)" >&2
    exit 1
  fi
  [ -s "$install_dir/deploy/miraty.conf" ] && curl -s -o /dev/null --cacert \
    "$install_dir/deploy/devserver-ca.pem" "https://127.0.0.1:$https_port/" && break
  sleep 0.1
done

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export QT_QPA_PLATFORM=offscreen
  export MIRATY_SCREENSHOT_DIR="${MIRATY_SCREENSHOT_DIR:-$root/build/screenshots}"
  mkdir -p "$MIRATY_SCREENSHOT_DIR"
  echo "No display: running offscreen, screenshots in $MIRATY_SCREENSHOT_DIR (Ctrl-C to stop)."
fi
export MIRATY_STORAGE_DIR="${MIRATY_STORAGE_DIR:-$root/build/storage}"
"$stage/bin/miraty"

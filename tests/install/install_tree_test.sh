#!/usr/bin/env bash
# Installs the build into a temporary prefix and runs the installed miraty headless against the
# installed development server until its main menu shows: everything it needs is found
# relative to the installed executable, and no screen file is read from disk.
#   install_tree_test.sh BUILD_DIR
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d "${TMPDIR:-/tmp}/miraty-install-XXXXXX")
trap 'rm -rf "$tmp"' EXIT

cmake --install "$build" --prefix "$tmp/prefix" >/dev/null
prefix=$tmp/prefix
for file in bin/miraty bin/miraty-devserver bin/miraty-preview share/miraty/db/brimo.idf \
  share/miraty/banner/default.jpg share/miraty/deploy/digests.txt share/miraty/deploy/miraty.conf \
  share/applications/miraty.desktop share/icons/hicolor/scalable/apps/miraty.svg; do
  [ -e "$prefix/$file" ] || { echo "missing from the install tree: $file" >&2; exit 1; }
done
# The screens, fonts and sounds are built into the app.
loose=$(find "$prefix/share/miraty" \( -name '*.qml' -o -name 'timeline.txt' -o -name '*.wav' \
  -o -name '*.ttf' \) -print)
[ -z "$loose" ] || { echo "loose asset files in the install tree: $loose" >&2; exit 1; }

# The content category is filtered out; the others still log.
bash "$here/reach_main_menu.sh" "$prefix/bin" "$tmp/run" "miraty.content=false"
grep -q "^miraty.shell: Banner : default.jpg$" "$tmp/run/app.log"
grep -q "^miraty.platform: .*-maina.png$" "$tmp/run/app.log"
if grep -q "^miraty.content:" "$tmp/run/app.log"; then
  echo "a line of the filtered category miraty.content was logged" >&2
  exit 1
fi

# One installed tree served by two development servers at once, each writing the deployment
# data into a folder of its own (--deploy-dir) where its app finds it (MIRATY_DEPLOY_DIR): each
# app reaches its main menu against its own server, and the tree stays as it was.
tree() { (cd "$prefix" && find . -type f -print0 | sort -z | xargs -0 sha256sum); }
before=$(tree)
MIRATY_DEPLOY_DIR=$tmp/one/deploy bash "$here/reach_main_menu.sh" "$prefix/bin" "$tmp/one" &
first=$!
MIRATY_DEPLOY_DIR=$tmp/two/deploy bash "$here/reach_main_menu.sh" "$prefix/bin" "$tmp/two"
wait "$first"
one=$(sed -n 's/^download_server = //p' "$tmp/one/deploy/miraty.conf")
two=$(sed -n 's/^download_server = //p' "$tmp/two/deploy/miraty.conf")
[ "$one" != "$two" ] || { echo "both servers wrote $one" >&2; exit 1; }
# Each app took its banner from its own server at start-up.
for run in one two; do
  grep -q "^miraty.shell: The file is written.$" "$tmp/$run/app.log" ||
    { echo "the app of server $run did not reach it:" >&2; cat "$tmp/$run/app.log" >&2; exit 1; }
done
[ "$(tree)" = "$before" ] || { echo "a server with --deploy-dir changed the install tree" >&2; exit 1; }

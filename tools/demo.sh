#!/usr/bin/env bash
# Runs the client against a fresh local devserver with two demo friends.
#   tools/demo.sh <build-dir> [--both] [client arguments]
# With --both both friends' clients run on the same display, each with its
# own settings folder, their floating windows side by side along the top
# edge: sign in as alice in one login window and as bob in the other.
# Without a display the client runs on a virtual one (Xvfb) with a window
# manager and a tray host, so its windows and tray icon behave as usual.
# Stopping the client (tray menu "Quit", or Ctrl+C here) stops the server.
set -euo pipefail
BUILD=$(cd "${1:-build}" && pwd)
shift || true
BOTH=0
if [ "${1:-}" = "--both" ]; then BOTH=1; shift; fi
SERVER=$BUILD/devserver/pintaro-devserver
CLIENT=$BUILD/pintaro
for exe in "$SERVER" "$CLIENT"; do
  [ -x "$exe" ] || { echo "demo: $exe is missing; run ./run build" >&2; exit 1; }
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/pintaro-demo.XXXXXX")
PIDS=()
cleanup() {
  for ((i=${#PIDS[@]}-1; i>=0; i--)); do kill "${PIDS[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  echo "demo: stopped; files kept in $WORK"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
# shellcheck source=tools/desktop-lib.sh
source "$(dirname "$0")/desktop-lib.sh"

FRIEND1=alice FRIEND1_PASSWORD=alice-demo-1
FRIEND2=bob FRIEND2_PASSWORD=bob-demo-2

start_devserver demo --user "$FRIEND1:$FRIEND1_PASSWORD" --user "$FRIEND2:$FRIEND2_PASSWORD" \
  --friend "$FRIEND1:$FRIEND2"
SCRAMBLE_KEY=$(sed -n 's/^ScrambleKey=//p' "$BUILD/pintaro.conf")
# The server writes the public half of its update-signing key at every start.
UPDATE_PUBLIC_KEY=$(head -n1 "$WORK/server-data/update-key.pub")

# A little content for both friends, through the admin interface, so the
# lists they open are not empty.
admin() { # command, then name=value pairs
  local command=$1; shift
  local args=()
  for pair in "$@"; do args+=(--data-urlencode "$pair"); done
  curl -fsS -X POST -H "X-Admin-Token: $ADMIN_TOKEN" "${args[@]}" "http://127.0.0.1:$HTTP_PORT/admin/$command"
}
ADMIN_TOKEN=$(head -n1 "$WORK/server-data/admin-token")
group_id() { sed -n 's/^ok \([0-9]*\).*/\1/p'; }
seed_content() {
  local tech life news study sites
  tech=$(admin group user=$FRIEND1 kind=1 name=技术 | group_id)
  life=$(admin group user=$FRIEND1 kind=1 name=生活 | group_id)
  admin item user=$FRIEND1 kind=1 group=$tech name="Qt 文档" url=https://doc.qt.io/ desc="Qt 6" >/dev/null
  admin item user=$FRIEND1 kind=1 group=$tech name="SQLite" url=https://www.sqlite.org/docs.html >/dev/null
  admin item user=$FRIEND1 kind=1 group=$life name="天气预报" url=https://weather.example.com/beijing private=1 >/dev/null
  sites=$(admin group user=$FRIEND1 kind=2 name=常用网站 | group_id)
  admin item user=$FRIEND1 kind=2 group=$sites name="Debian" url=https://www.debian.org/ >/dev/null
  admin item user=$FRIEND1 kind=2 group=$sites name="Wikipedia" url=https://zh.wikipedia.org/ >/dev/null
  admin note user=$FRIEND1 content="周五之前把演示准备好。" >/dev/null
  admin event user=$FRIEND1 content="给 $FRIEND2 打电话" >/dev/null
  news=$(admin group user=$FRIEND2 kind=1 name=新闻 | group_id)
  study=$(admin group user=$FRIEND2 kind=1 name=学习 | group_id)
  admin item user=$FRIEND2 kind=1 group=$news name="今日要闻" url=https://news.example.com/today >/dev/null
  admin item user=$FRIEND2 kind=1 group=$study name="C++ reference" url=https://en.cppreference.com/ >/dev/null
  sites=$(admin group user=$FRIEND2 kind=2 name=工具 | group_id)
  admin item user=$FRIEND2 kind=2 group=$sites name="OpenStreetMap" url=https://www.openstreetmap.org/ >/dev/null
  admin news user=$FRIEND1 name="Pintaro书签的新版本" url=https://news.example.com/pintaro-release >/dev/null
  admin subscribe user=$FRIEND1 url=https://news.example.com/pintaro-release name="Pintaro书签的新版本" >/dev/null
  admin comment user=$FRIEND2 url=https://news.example.com/pintaro-release content="终于等到了！" >/dev/null
}
seed_content || echo "demo: seeding the demo content failed; the lists start empty" >&2

client_conf "$SCRAMBLE_KEY" \
  "ImageUploadUrl=http://127.0.0.1:$HTTP_PORT/tmpImg/uploadTmpImage.php" \
  "ForumLoginUrl=http://127.0.0.1:$HTTP_PORT/forum/preauth.php?username=%s&password=%s" \
  "UpdatePublicKey=$UPDATE_PUBLIC_KEY" >"$WORK/pintaro.conf"

if [ -z "${DISPLAY:-}" ]; then
  command -v Xvfb >/dev/null || { echo "demo: no display and no Xvfb; run ./run deps" >&2; exit 1; }
  start_virtual_desktop 90 130
  echo "demo: running on the virtual display $DISPLAY (take a look with: DISPLAY=$DISPLAY import -window root shot.png)"
fi

echo "demo: devserver on 127.0.0.1 (stream port $SOCKET_PORT, HTTP port $HTTP_PORT), data in $WORK/server-data"
echo "demo: two friends to sign in with:"
echo "        $FRIEND1 / $FRIEND1_PASSWORD"
echo "        $FRIEND2 / $FRIEND2_PASSWORD"

export PINTARO_CONFIG=$WORK/pintaro.conf
export PINTARO_SECRET_BACKEND=file
if [ "$BOTH" = 1 ]; then
  # The second client: bob's, started once the first one's window is up so
  # it counts itself second and lines up beside it.
  (sleep 2; PINTARO_HOME=$WORK/home-$FRIEND2 exec "$CLIENT" "$@" 2>"$WORK/client-$FRIEND2.log") &
  PIDS+=($!)
  echo "demo: two clients: sign in as $FRIEND1 in the first login window, as $FRIEND2 in the second"
  PINTARO_HOME=$WORK/home-$FRIEND1 "$CLIENT" "$@" 2>"$WORK/client-$FRIEND1.log" &
else
  export PINTARO_HOME=$WORK/home         # the demo's own settings, not yours
  "$CLIENT" "$@" 2>"$WORK/client.log" &
fi
# The client waits in the background: a signal to this script then runs
# its trap at once instead of after the client has gone.
PIDS+=($!)
wait $! || true

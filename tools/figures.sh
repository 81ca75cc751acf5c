#!/usr/bin/env bash
# The floating window's two figures, on a virtual display with openbox and
# a tray host, against a local devserver:
#   1. the signed-in client's CPU over a quiet minute, its floating window
#      shown and docked (all threads, from /proc/<pid>/task/*/schedstat);
#   2. from an Alt+F2 press to the collect dialog on the screen
#      (build/bench/hotkey_latency: the key through XTest, the dialog seen
#      in the X server's map events).
#   tools/figures.sh <build-dir> [seconds, default 60]
set -euo pipefail
BUILD=$(cd "${1:-build}" && pwd)
SECONDS_IDLE=${2:-60}
SERVER=$BUILD/devserver/pintaro-devserver
CLIENT=$BUILD/pintaro
LATENCY=$BUILD/bench/hotkey_latency
for exe in "$SERVER" "$CLIENT" "$LATENCY"; do
  [ -x "$exe" ] || { echo "figures: $exe is missing; run ./run build" >&2; exit 1; }
done
for tool in Xvfb openbox trayer xdotool; do
  command -v $tool >/dev/null || { echo "figures: $tool is missing; run ./run deps" >&2; exit 1; }
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/pintaro-figures.XXXXXX")
PIDS=()
cleanup() {
  for ((i=${#PIDS[@]}-1; i>=0; i--)); do kill "${PIDS[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT
# shellcheck source=tools/desktop-lib.sh
source "$(dirname "$0")/desktop-lib.sh"

start_devserver figures --hash-cost min --scramble-key pintarohubk --user alice:wonder
client_conf pintarohubk >"$WORK/pintaro.conf"
start_virtual_desktop 180 220

# The client's own home, without the quick launch panel, signed in through
# its login window as a user would.
mkdir -p "$WORK/home/config" "$WORK/runtime"
chmod 700 "$WORK/runtime"
printf '[Software]\nPintaro\\NotOpenQuickLaunch=1\n' >"$WORK/home/config/user.ini"
env -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS PINTARO_HOME="$WORK/home" HOME="$WORK/home" \
  XDG_RUNTIME_DIR="$WORK/runtime" PINTARO_CONFIG="$WORK/pintaro.conf" PINTARO_SECRET_BACKEND=file \
  QT_QPA_PLATFORM=xcb LC_ALL=en_US.UTF-8 "$CLIENT" >"$WORK/client.out" 2>"$WORK/client.log" &
CLIENT_PID=$!
PIDS+=($CLIENT_PID)
login=$(xdotool search --sync --all --onlyvisible --pid "$CLIENT_PID" --name "Pintaro" | head -1)
xdotool windowactivate --sync "$login" >/dev/null 2>&1 || true
xdotool type --delay 20 alice
xdotool key Tab
xdotool type --delay 20 wonder
xdotool key Return
# Signed in, the entry animation over and the window docked and hidden.
xdotool mousemove 640 700
sleep 6
grep -q "signed in as alice" "$WORK/server.log" || { echo "figures: the client did not sign in" >&2; cat "$WORK/client.log" >&2; exit 1; }

cpu_ns() { # all threads of the process, nanoseconds on a CPU
  local total=0 t
  for t in /proc/"$1"/task/*/schedstat; do total=$((total + $(cut -d' ' -f1 "$t"))); done
  echo "$total"
}
echo "figures: the signed-in client idles $SECONDS_IDLE s, floating window docked ..."
start=$(cpu_ns "$CLIENT_PID")
sleep "$SECONDS_IDLE"
end=$(cpu_ns "$CLIENT_PID")
awk -v ns=$((end - start)) -v s="$SECONDS_IDLE" \
  'BEGIN { printf "figures: CPU %.1f ms in %d s = %.3f %% of one core\n", ns / 1e6, s, ns / 1e7 / s }'

echo "figures: Alt+F2 to the collect dialog on the screen"
"$LATENCY" --role Tfrm_Collected --rounds 11

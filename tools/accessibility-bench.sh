#!/usr/bin/env bash
# The accessibility bus benchmark against a real browser: a D-Bus session of
# its own, weston headless, the bus switched on, native Wayland Firefox with
# 50 tabs of a local page, then BM_AccessiblePagesOnTheBus of pintaro_bench.
#   tools/accessibility-bench.sh [build-dir]
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-$ROOT/build}" && pwd)
BENCH=$BUILD/bench/pintaro_bench
[ -x "$BENCH" ] || { echo "accessibility-bench: build pintaro_bench first (./run bench)" >&2; exit 1; }
if [ "${INSIDE_SESSION:-}" != 1 ]; then
  INSIDE_SESSION=1 exec dbus-run-session -- bash "$0" "$BUILD"
fi
WORK=$(mktemp -d)
export XDG_RUNTIME_DIR=$WORK/runtime HOME=$WORK/home
mkdir -p "$XDG_RUNTIME_DIR" "$HOME" "$WORK/profile" && chmod 700 "$XDG_RUNTIME_DIR"
PIDS=()
trap 'for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null; rm -rf "$WORK"' EXIT
unset DISPLAY
weston --backend=headless-backend.so --socket=pintaro-bench >"$WORK/weston.log" 2>&1 &
PIDS+=($!)
for _ in $(seq 50); do [ -S "$XDG_RUNTIME_DIR/pintaro-bench" ] && break; sleep 0.2; done
export WAYLAND_DISPLAY=pintaro-bench
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
  org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:IsEnabled variant:boolean:true >/dev/null
URLS=()
for i in $(seq 50); do
  echo "<html><head><title>Tab $i</title></head><body><h1>Tab $i</h1></body></html>" >"$WORK/tab$i.html"
  URLS+=("file://$WORK/tab$i.html")
done
echo 'user_pref("browser.shell.checkDefaultBrowser", false);' >"$WORK/profile/user.js"
MOZ_ENABLE_WAYLAND=1 firefox-esr --no-remote --profile "$WORK/profile" "${URLS[@]}" >"$WORK/firefox.log" 2>&1 &
PIDS+=($!)
echo "accessibility-bench: waiting for Firefox to open its 50 tabs"
sleep "${FIREFOX_WAIT:-40}"
"$BENCH" --benchmark_filter=BM_AccessiblePagesOnTheBus

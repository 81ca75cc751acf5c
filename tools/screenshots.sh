#!/usr/bin/env bash
# Pictures of the login window (both pages), notices, the update offer, the tray menu,
# the favorites, search and settings windows, the collect dialog's pages and the
# notification windows, in Chinese and in English, taken on a virtual display into
# screenshots/ by build/tools/pintaro_screenshots.
#   tools/screenshots.sh <build-dir>
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-$ROOT/build}" && pwd)
OUT=$ROOT/screenshots
SHOTS=$BUILD/tools/pintaro_screenshots
[ -x "$SHOTS" ] || { echo "screenshots: $SHOTS is missing; run ./run build" >&2; exit 1; }
command -v Xvfb >/dev/null && command -v import >/dev/null || { echo "screenshots: needs xvfb and imagemagick (./run deps)" >&2; exit 1; }
mkdir -p "$OUT"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/pintaro-shots.XXXXXX")
PIDS=()
cleanup() {
  for ((i=${#PIDS[@]}-1; i>=0; i--)); do kill "${PIDS[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

for n in $(seq 140 180); do [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { DISPLAY_NUMBER=$n; break; }; done
Xvfb ":$DISPLAY_NUMBER" -screen 0 1024x768x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
PIDS+=($!)
export DISPLAY=":$DISPLAY_NUMBER"
for _ in $(seq 1 100); do [ -e "/tmp/.X11-unix/X$DISPLAY_NUMBER" ] && break; sleep 0.05; done
if command -v openbox >/dev/null; then openbox >"$WORK/openbox.log" 2>&1 & PIDS+=($!); sleep 0.5; fi
if command -v trayer >/dev/null; then
  trayer --edge bottom --align right --widthtype request --height 24 --transparent false >"$WORK/trayer.log" 2>&1 &
  PIDS+=($!)
fi

for lang in zh_CN.UTF-8 en_US.UTF-8; do
  echo "screenshots: $lang"
  LANG=$lang LC_ALL=$lang QT_QPA_PLATFORM=xcb PINTARO_SCREENSHOT_DIR=$OUT HOME=$WORK \
    "$SHOTS" --gtest_filter="${SHOTS_FILTER:--NotifyScreenshots.*}" >"$WORK/run-$lang.log" 2>&1 || { cat "$WORK/run-$lang.log" >&2; exit 1; }
done
# The notification windows, both languages in one run.
if [ -z "${SHOTS_FILTER:-}" ]; then
  echo "screenshots: notification windows"
  QT_QPA_PLATFORM=xcb PINTARO_SHOTS=$OUT HOME=$WORK \
    "$SHOTS" --gtest_filter="NotifyScreenshots.*" >"$WORK/run-notify.log" 2>&1 || { cat "$WORK/run-notify.log" >&2; exit 1; }
fi
ls -1 "$OUT"/*.png

#!/bin/bash
# A native Wayland Firefox in front, under a headless Wayland compositor with
# no X11 display at all: `pintaro --detect-page` finds its page through the
# accessibility bus. Skipped (exit 77) without weston, firefox-esr, D-Bus or
# the accessibility bus launcher.
#   wayland_detect_test.sh <pintaro program>
set -u
PROGRAM=$1
skip() { echo "skipped: $*"; exit 77; }
for tool in weston firefox-esr dbus-run-session dbus-send; do
  command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed"
done
[ -x /usr/libexec/at-spi-bus-launcher ] || skip "at-spi2-core is not installed"

if [ "${INSIDE_SESSION:-}" != 1 ]; then
  # A D-Bus session of its own, so the accessibility bus is this test's.
  INSIDE_SESSION=1 exec dbus-run-session -- bash "$0" "$@"
fi

WORK=$(mktemp -d)
export XDG_RUNTIME_DIR=$WORK/runtime HOME=$WORK/home
mkdir -p "$XDG_RUNTIME_DIR" "$HOME" && chmod 700 "$XDG_RUNTIME_DIR"
PIDS=()
cleanup() {
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
unset DISPLAY

weston --backend=headless-backend.so --socket=pintaro-test --width=1280 --height=800 \
  >"$WORK/weston.log" 2>&1 &
PIDS+=($!)
for _ in $(seq 50); do [ -S "$XDG_RUNTIME_DIR/pintaro-test" ] && break; sleep 0.2; done
[ -S "$XDG_RUNTIME_DIR/pintaro-test" ] || { cat "$WORK/weston.log"; echo "FAILED: weston did not start"; exit 1; }
export WAYLAND_DISPLAY=pintaro-test

# What the program's setting does: the bus on, before the browser starts.
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
  org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:IsEnabled variant:boolean:true \
  >/dev/null || skip "no accessibility bus in this session"

PAGE=$WORK/page.html
echo '<html><head><title>Pintaro Wayland page</title></head><body><h1>Wayland</h1></body></html>' >"$PAGE"
PROFILE=$WORK/profile
mkdir -p "$PROFILE"
cat >"$PROFILE/user.js" <<'PREFS'
user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);
user_pref("browser.aboutwelcome.enabled", false);
PREFS
MOZ_ENABLE_WAYLAND=1 firefox-esr --no-remote --profile "$PROFILE" "file://$PAGE" >"$WORK/firefox.log" 2>&1 &
PIDS+=($!)

# The browser takes a while to start on a busy machine; ask until it answers.
for _ in $(seq 90); do
  OUT=$("$PROGRAM" --detect-page 2>&1)
  if echo "$OUT" | grep -q "^address: file://$PAGE$"; then
    echo "$OUT"
    echo "$OUT" | grep -q "^title: Pintaro Wayland page" || { echo "FAILED: the title is wrong"; exit 1; }
    echo "$OUT" | grep -q "^rule: accessibility bus" || { echo "FAILED: not found through the bus"; exit 1; }
    exit 0
  fi
  sleep 1
done
echo "$OUT"
echo "FAILED: the page was not found"
tail -20 "$WORK/firefox.log"
exit 1

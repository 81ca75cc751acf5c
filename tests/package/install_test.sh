#!/bin/sh
# The Debian package as a user gets it: built from this build, installed with
# apt-get on this machine, the programs run from /usr/bin without a display,
# then removed again without leaving a file behind. Needs root and the Debian
# tools; skipped (exit 77) otherwise, and when a pintaro package is installed
# already (it is not this test's to replace).
set -eu
BUILD=$(cd "$1" && pwd)
skip() { echo "skipped: $*"; exit 77; }
[ "$(id -u)" = 0 ] || skip "installing a package needs root"
for tool in apt-get dpkg dpkg-shlibdeps cpack; do
  command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed"
done
if dpkg-query -W -f='${Status}' pintaro 2>/dev/null | grep -q "install ok installed"; then
  skip "a pintaro package is installed already"
fi
[ -x "$BUILD/pintaro" ] && [ -x "$BUILD/devserver/pintaro-devserver" ] || skip "build the programs first"

WORK=$(mktemp -d)
APT="apt-get -o DPkg::Lock::Timeout=600 -y -qq"
cleanup() {
  DEBIAN_FRONTEND=noninteractive $APT purge pintaro >/dev/null 2>&1 || true
  rm -rf "$WORK"
}
trap cleanup EXIT
fail() { echo "FAILED: $*"; exit 1; }

(cd "$BUILD" && cpack -G DEB -B "$WORK" >"$WORK/cpack.log" 2>&1) || { cat "$WORK/cpack.log"; fail "cpack"; }
DEB=$(ls "$WORK"/pintaro_*.deb)
echo "package: $(basename "$DEB")"
dpkg-deb -f "$DEB" Depends | grep -q "libqt6" || fail "no Qt libraries among the dependencies"

DEBIAN_FRONTEND=noninteractive $APT install --no-install-recommends "$DEB" >"$WORK/install.log" 2>&1 \
  || { cat "$WORK/install.log"; fail "apt-get install"; }

# As from a terminal without any display.
NODISPLAY="env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME=$WORK"
version=$($NODISPLAY /usr/bin/pintaro --version) || fail "pintaro --version"
echo "$version" | grep -q "1\.1\.2\.6" || fail "pintaro --version said: $version"
$NODISPLAY /usr/bin/pintaro --help | grep -q -- "--detect-page" || fail "pintaro --help"
$NODISPLAY /usr/bin/pintaro-devserver --version | grep -q "1\.1\.2\.6" || fail "pintaro-devserver --version"
set +e; $NODISPLAY /usr/bin/pintaro --no-such-option 2>/dev/null; code=$?; set -e
[ "$code" = 2 ] || fail "an unknown option ended with $code, not 2"
for file in /usr/share/applications/net.pintaro.Pintaro.desktop \
    /usr/share/metainfo/net.pintaro.Pintaro.metainfo.xml \
    /usr/share/icons/hicolor/scalable/apps/net.pintaro.Pintaro.svg \
    /usr/share/icons/hicolor/48x48/apps/net.pintaro.Pintaro.png \
    /usr/share/pintaro/pintaro.conf /usr/share/man/man1/pintaro.1.gz \
    /usr/share/doc/pintaro/copyright; do
  [ -f "$file" ] || fail "$file is not installed"
done
command -v pintaro >/dev/null || fail "pintaro is not on PATH"

FILES=$(dpkg -L pintaro | while read -r f; do [ -f "$f" ] && echo "$f"; done)
DEBIAN_FRONTEND=noninteractive $APT purge pintaro >"$WORK/remove.log" 2>&1 || { cat "$WORK/remove.log"; fail "apt-get purge"; }
for f in $FILES; do
  [ ! -e "$f" ] || fail "$f is left after the removal"
done
echo "installed, ran and removed cleanly"

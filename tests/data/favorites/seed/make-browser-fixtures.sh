#!/usr/bin/env bash
# Remakes browser-made/places.sqlite and browser-made/Bookmarks with the real
# browsers (firefox-esr and chromium, Debian packages), each run once under
# Xvfb with a fresh profile:
#  - Firefox imports firefox-seed.html into the new profile through its own
#    first-run import (browser.places.importBookmarksHTML); the database is
#    then repacked with sqlite3 (journal mode DELETE, page size 1024, VACUUM)
#    so the fixture stays small. Its content is what Firefox wrote.
#  - Chromium loads chromium-extension/, whose install handler creates the
#    bookmarks through the browser's bookmarks API; Chromium writes the
#    Bookmarks file itself.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$here/../browser-made
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/ff"
cat > "$work/ff/user.js" <<JS
user_pref("browser.places.importBookmarksHTML", true);
user_pref("browser.bookmarks.file", "$here/firefox-seed.html");
user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("browser.aboutwelcome.enabled", false);
JS
timeout 40 xvfb-run -a firefox-esr --no-remote --profile "$work/ff" about:blank >/dev/null 2>&1 || true
cp "$work/ff/places.sqlite" "$work/places.sqlite"
[ -f "$work/ff/places.sqlite-wal" ] && cp "$work/ff/places.sqlite-wal" "$work/places.sqlite-wal"
sqlite3 "$work/places.sqlite" "PRAGMA journal_mode=DELETE; PRAGMA page_size=1024; VACUUM;"
cp "$work/places.sqlite" "$out/places.sqlite"

timeout 30 xvfb-run -a chromium --no-sandbox --user-data-dir="$work/cr" --no-first-run \
    --disable-features=DisableLoadExtensionCommandLineSwitch \
    --load-extension="$here/chromium-extension" about:blank >/dev/null 2>&1 || true
cp "$work/cr/Default/Bookmarks" "$out/Bookmarks"

#!/usr/bin/env bash
# Remakes libreoffice-made/three-sheets.xlsx from three-sheets.fods with the
# real LibreOffice (Debian package libreoffice-calc-nogui): a workbook of
# three sheets ("Budget" with bold, coloured headings, a number format, a
# formula and column widths; "收藏" holding an earlier export; "Notes"
# with merged, italic, coloured cells) as a spreadsheet program writes it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$here/../libreoffice-made
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
HOME=$work timeout 120 libreoffice --headless --convert-to xlsx --outdir "$work" \
    "$here/three-sheets.fods" >/dev/null 2>&1
mkdir -p "$out"
cp "$work/three-sheets.xlsx" "$out/three-sheets.xlsx"

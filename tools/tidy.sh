#!/usr/bin/env bash
# clang-tidy by the root .clang-tidy over the sources of src/ and devserver/,
# with the compile commands of a build folder.
#   tools/tidy.sh <build-dir> [jobs] [--write-list]
# Fails on any bugprone or performance finding, and on a function over the
# size limit that tools/long-functions.txt does not list. The list holds
# "file<TAB>function<TAB>lines"; only file and function are compared, so a
# listed function may change, and one that got short is named for removal.
# --write-list writes the list from this run instead (to start it afresh;
# otherwise the list is only made shorter, by hand).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-$ROOT/build}" && pwd)
JOBS=${2:-2}
WRITE_LIST=${3:-}
LIST=$ROOT/tools/long-functions.txt
LOG=$BUILD/tidy.log
[ -f "$BUILD/compile_commands.json" ] || { echo "tidy: no $BUILD/compile_commands.json" >&2; exit 1; }

# Only the program's own sources; the moc output beside them is generated.
# Files whose compilation reads nothing new since an earlier run are not
# checked again (tools/tidy_cache.py keeps their output).
python3 "$ROOT/tools/tidy_cache.py" "$ROOT" "$BUILD" "$JOBS" "^$ROOT/(src|devserver)/[^ ]*\.cpp\$" "$LOG"

python3 - "$ROOT" "$LOG" "$LIST" "$WRITE_LIST" <<'PY'
import re, sys
root, log, listed_path, write_list = sys.argv[1:5]
ansi = re.compile(r'\x1b\[[0-9;]*m')
finding = re.compile(r'^(/[^:]+):(\d+):\d+: (warning|error): (.*) \[([a-z-]+(?:,-warnings-as-errors)?)\]$')
size_note = re.compile(r'^(/[^:]+):\d+:\d+: note: (\d+) lines including whitespace')
errors, long_functions, last_long = set(), {}, None
for line in open(log, encoding='utf-8', errors='replace'):
    line = ansi.sub('', line.rstrip('\n'))
    m = finding.match(line)
    if m:
        path, lineno, _, message, check = m.groups()
        check = check.split(',')[0]
        rel = path[len(root) + 1:] if path.startswith(root + '/') else path
        last_long = None
        if check == 'readability-function-size':
            name = re.search(r"function '([^']+)'", message).group(1)
            last_long = (rel, name)
            long_functions.setdefault(last_long, '?')
        else:
            errors.add(f'{rel}:{lineno}: {message} [{check}]')
        continue
    m = size_note.match(line)
    if m and last_long:
        long_functions[last_long] = m.group(2)
        last_long = None
    if 'error:' in line and 'clang-diagnostic-error' in line:
        errors.add(line)

if write_list:
    with open(listed_path, 'w', encoding='utf-8') as out:
        out.write('# Functions over 80 lines (file, function, lines) that tools/tidy.sh\n'
                  '# allows because they were there first. Only ever shorten this list.\n')
        for (file, name), lines in sorted(long_functions.items()):
            out.write(f'{file}\t{name}\t{lines}\n')
listed = set()
try:
    for entry in open(listed_path, encoding='utf-8'):
        if entry.strip() and not entry.startswith('#'):
            parts = entry.rstrip('\n').split('\t')
            listed.add((parts[0], parts[1]))
except FileNotFoundError:
    pass

for e in sorted(errors):
    print(e)
new = sorted(k for k in long_functions if k not in listed)
for file, name in new:
    print(f'{file}: {name} has {long_functions[(file, name)]} lines, over the limit of 80 '
          f'(make it shorter; tools/long-functions.txt lists only the old ones)')
for file, name in sorted(listed - set(long_functions)):
    print(f'{file}: {name} is no longer over the limit: take it off tools/long-functions.txt')
print(f'tidy: {len(errors)} findings, {len(long_functions)} long functions '
      f'({len(new)} not listed); full output in {log}')
sys.exit(1 if errors or new else 0)
PY

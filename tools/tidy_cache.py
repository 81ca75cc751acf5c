#!/usr/bin/env python3
"""clang-tidy over the sources of a build, reusing an earlier run's output.

    tools/tidy_cache.py <root> <build-dir> <jobs> <file-regex> <log>

A source is checked again only when something its compilation reads has
changed: the key of its output is the checker's version, the root
.clang-tidy, its compile command and the contents of every file the build
recorded as its dependencies (ninja's deps log), so an edited header checks
again every source that includes it. Without a deps record the file is always
checked and nothing is kept. The outputs of all files go to <log>, in the
order of the compile commands, as run-clang-tidy would print them.

The cache lives in $XDG_CACHE_HOME/pintaro/tidy (or ~/.cache/...); paths in
it are relative to the tree, so another clone of the same tree reuses it.
"""
import concurrent.futures
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys

ROOT_MARK, BUILD_MARK = '@ROOT@', '@BUILD@'


def read_deps(build):
    """Object file (relative to the build) -> the files its compile read."""
    out = subprocess.run(['ninja', '-C', build, '-t', 'deps'], capture_output=True,
                         text=True, check=False).stdout
    deps, current = {}, None
    for line in out.splitlines():
        if not line.strip():
            current = None
        elif not line.startswith(' '):
            obj, _, state = line.partition(': ')
            current = [] if '(VALID)' in state else None
            if current is not None:
                deps[obj] = current
        elif current is not None:
            current.append(os.path.normpath(os.path.join(build, line.strip())))
    return deps


class Hasher:
    def __init__(self):
        self.known = {}

    def file(self, path):
        if path not in self.known:
            try:
                with open(path, 'rb') as f:
                    self.known[path] = hashlib.sha256(f.read()).hexdigest()
            except OSError:
                self.known[path] = None
        return self.known[path]


def relative(text, root, build):
    return text.replace(build, BUILD_MARK).replace(root, ROOT_MARK)


def cache_key(entry, deps, hasher, common, root, build):
    key = hashlib.sha256(common)
    key.update(relative(entry['command'], root, build).encode())
    for path in deps:
        digest = hasher.file(path)
        if digest is None:
            return None
        key.update(relative(path, root, build).encode() + b'\0' + digest.encode())
    return key.hexdigest()


def object_of(entry):
    args = shlex.split(entry['command'])
    return args[args.index('-o') + 1] if '-o' in args else None


def run_tidy(build, source):
    result = subprocess.run(['clang-tidy', '-p', build, '-quiet', source],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                            check=False)
    # A checker that died (a signal) says nothing about the file: keep nothing.
    return result.stdout, result.returncode >= 0


def main():
    root, build, jobs, pattern, log = sys.argv[1:6]
    root, build = os.path.realpath(root), os.path.realpath(build)
    cache = os.path.join(os.environ.get('XDG_CACHE_HOME', os.path.expanduser('~/.cache')),
                         'pintaro', 'tidy')
    os.makedirs(cache, exist_ok=True)
    version = subprocess.run(['clang-tidy', '--version'], capture_output=True, text=True).stdout
    with open(os.path.join(root, '.clang-tidy'), 'rb') as f:
        common = version.encode() + b'\0' + f.read() + b'\0'

    with open(os.path.join(build, 'compile_commands.json'), encoding='utf-8') as f:
        entries = [e for e in json.load(f) if re.match(pattern, e['file'])]
    deps, hasher = read_deps(build), Hasher()

    outputs, todo = {}, []
    for entry in entries:
        obj = object_of(entry)
        key = cache_key(entry, deps[obj], hasher, common, root, build) if obj in deps else None
        stored = os.path.join(cache, key) if key else None
        if stored and os.path.exists(stored):
            with open(stored, encoding='utf-8') as f:
                outputs[entry['file']] = f.read().replace(BUILD_MARK, build).replace(ROOT_MARK, root)
        else:
            todo.append((entry['file'], stored))

    def check(item):
        source, stored = item
        text, usable = run_tidy(build, source)
        if stored and usable:
            with open(stored + '.part', 'w', encoding='utf-8') as f:
                f.write(relative(text, root, build))
            os.replace(stored + '.part', stored)
        return source, text

    with concurrent.futures.ThreadPoolExecutor(max_workers=int(jobs)) as pool:
        for source, text in pool.map(check, todo):
            outputs[source] = text

    with open(log, 'w', encoding='utf-8') as f:
        for entry in entries:
            f.write(outputs[entry['file']])
    print(f'tidy: {len(entries)} files, {len(entries) - len(todo)} unchanged since an earlier run, '
          f'{len(todo)} checked', file=sys.stderr)


if __name__ == '__main__':
    main()

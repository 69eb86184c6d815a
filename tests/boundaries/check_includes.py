#!/usr/bin/env python3
"""Checks that every file of a source tree includes only the headers of the
subsystems its subsystem may use, by the table in allowed_includes.txt.

Usage: check_includes.py SOURCE_DIR [TABLE]

SOURCE_DIR holds one folder per subsystem.  An include is resolved as the
compiler resolves it: a quoted name first beside the including file, then in
SOURCE_DIR, then in each subsystem folder; a name found nowhere in the tree
is a system or library header and is not checked.  A header name that stands
in two subsystem folders is reported too, since which one an include takes
would then depend on the order of the include path.  Prints one line per
fault and exits with 1 when there is any."""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
SOURCE_SUFFIXES = ('.h', '.hpp', '.cpp', '.cc', '.c')


def read_table(path):
    allowed = {}
    with open(path, encoding='utf-8') as table:
        for number, line in enumerate(table, 1):
            line = line.split('#', 1)[0].strip()
            if not line:
                continue
            folder, sep, users = line.partition(':')
            if not sep or not folder.strip():
                sys.exit('%s:%d: expected "Folder: Folder ..."' % (path, number))
            allowed[folder.strip()] = set(users.split())
    return allowed


def main(argv):
    if len(argv) not in (2, 3):
        sys.exit(__doc__)
    root = os.path.abspath(argv[1])
    table = argv[2] if len(argv) == 3 else os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                        'allowed_includes.txt')
    allowed = read_table(table)
    folders = sorted(d for d in os.listdir(root) if os.path.isdir(os.path.join(root, d)))
    faults = []
    for folder in folders:
        if folder not in allowed:
            faults.append('%s: the folder has no line in %s' % (folder, os.path.basename(table)))

    # Where each header name lives, by subsystem folder.
    homes = {}
    for folder in folders:
        for dirpath, _, names in os.walk(os.path.join(root, folder)):
            for name in names:
                if name.endswith(('.h', '.hpp')):
                    rel = os.path.relpath(os.path.join(dirpath, name), os.path.join(root, folder))
                    homes.setdefault(rel, []).append(folder)
    for name, places in sorted(homes.items()):
        if len(places) > 1:
            faults.append('%s: a header of this name stands in %s' % (name, ' and '.join(places)))

    def resolve(including_dir, quoted, name):
        """The header's path below root, or None for a header outside the tree."""
        candidates = [os.path.join(including_dir, name)] if quoted else []
        candidates.append(os.path.join(root, name))
        candidates += [os.path.join(root, folder, name) for folder in folders]
        for candidate in candidates:
            rel = os.path.relpath(os.path.normpath(candidate), root)
            if not rel.startswith('..') and os.sep in rel and os.path.isfile(candidate):
                return rel
        return None

    for folder in folders:
        may_use = allowed.get(folder, set())
        for dirpath, _, names in os.walk(os.path.join(root, folder)):
            for name in sorted(names):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(dirpath, name)
                with open(path, encoding='utf-8', errors='replace') as source:
                    for number, line in enumerate(source, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        header = resolve(dirpath, match.group(1) == '"', match.group(2))
                        if header is None:
                            continue
                        home = header.split(os.sep)[0]
                        if home == folder or '*' in may_use or home in may_use:
                            continue
                        faults.append('%s:%d: includes %s; %s may not use %s' %
                                      (os.path.relpath(path, root), number, header, folder, home))
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))

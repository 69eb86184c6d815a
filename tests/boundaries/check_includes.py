#!/usr/bin/env python3
"""Checks that the subsystem folders of a source tree include each other by
the floors of the table in allowed_includes.txt.

Usage: check_includes.py SOURCE_DIR [TABLE]
       check_includes.py --update SOURCE_DIR [TABLE]
       check_includes.py --walls SOURCE_DIR OUT.cmake [TABLE]

The table stacks the folders in floors, lowest first.  A file may include
the headers of its own folder and of every folder on a lower floor.  An
include of a higher floor is refused unless the table names it, as
"including/file -> Folder/header".  Folders of one floor may include each
other, but never round a cycle: a cycle made of includes that the table
does not name is refused.  A named include that the tree no longer makes,
or that needs no name, is reported too, so the table says what the tree is.

An include is resolved as the compiler resolves it: a quoted name first
beside the including file, then in SOURCE_DIR, then in each subsystem
folder; a name found nowhere in the tree is a system or library header and
is not checked.  A header name that stands in two subsystem folders is
reported, since which one an include takes would then depend on the order of
the include path.  Prints one line per fault and exits with 1 when there is
any.

--update rewrites the named includes of the table from the tree: every
include of a higher floor, and those named same-floor includes that the tree
still makes.  The floors and comments stay as they are.

--walls writes, for the build, what each folder's library may see when it
compiles (see walls()), so that an include the table refuses does not
compile."""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
SOURCE_SUFFIXES = ('.h', '.hpp', '.cpp', '.cc', '.c')
HEADER_SUFFIXES = ('.h', '.hpp')
FLOOR = re.compile(r'^floor\s*:(.*)$')
NAMED = re.compile(r'^(\S+)\s*->\s*(\S+)$')


class Table:
    def __init__(self, path):
        self.path = path
        self.name = os.path.basename(path)
        self.floor_of = {}        # folder -> floor number, 0 lowest
        self.floors = []
        self.named = {}           # (file, header) -> line number
        self.lines = []
        with open(path, encoding='utf-8') as table:
            self.lines = table.read().splitlines()
        for number, raw in enumerate(self.lines, 1):
            line = raw.split('#', 1)[0].strip()
            if not line:
                continue
            floor = FLOOR.match(line)
            named = NAMED.match(line)
            if floor:
                folders = floor.group(1).split()
                if not folders:
                    sys.exit('%s:%d: a floor without folders' % (path, number))
                for folder in folders:
                    if folder in self.floor_of:
                        sys.exit('%s:%d: %s stands on two floors' % (path, number, folder))
                    self.floor_of[folder] = len(self.floors)
                self.floors.append(folders)
            elif named:
                self.named[(named.group(1), named.group(2))] = number
            else:
                sys.exit('%s:%d: expected "floor: Folder ..." or "Folder/file -> Folder/header"' %
                         (path, number))


class Include:
    def __init__(self, path, line, header):
        self.path = path          # below the source root, with '/'
        self.line = line
        self.header = header      # below the source root, with '/'
        self.source = path.split('/')[0]
        self.target = header.split('/')[0]


def graph(root):
    """The folders of the tree, the headers named in two of them, and every
    include of a header of the tree: {path: [(line, header, beside)]}, paths
    below root with '/', beside when the header was found next to the
    including file."""
    folders = sorted(d for d in os.listdir(root) if os.path.isdir(os.path.join(root, d)))
    homes = {}
    for folder in folders:
        for dirpath, _, names in os.walk(os.path.join(root, folder)):
            for name in names:
                if name.endswith(HEADER_SUFFIXES):
                    rel = os.path.relpath(os.path.join(dirpath, name), os.path.join(root, folder))
                    homes.setdefault(rel, []).append(folder)
    twice = sorted((name, places) for name, places in homes.items() if len(places) > 1)

    def resolve(including_dir, quoted, name):
        """The header's path below root and whether it was found beside the
        including file, or None for a header outside the tree."""
        candidates = [os.path.join(including_dir, name)] if quoted else []
        candidates.append(os.path.join(root, name))
        candidates += [os.path.join(root, folder, name) for folder in folders]
        for index, candidate in enumerate(candidates):
            rel = os.path.relpath(os.path.normpath(candidate), root)
            if not rel.startswith('..') and os.sep in rel and os.path.isfile(candidate):
                return rel.replace(os.sep, '/'), quoted and index == 0
        return None

    edges = {}
    for folder in folders:
        for dirpath, dirnames, names in os.walk(os.path.join(root, folder)):
            dirnames.sort()
            for name in sorted(names):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(dirpath, name)
                found = edges.setdefault(os.path.relpath(path, root).replace(os.sep, '/'), [])
                with open(path, encoding='utf-8', errors='replace') as source:
                    for number, line in enumerate(source, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        header = resolve(dirpath, match.group(1) == '"', match.group(2))
                        if header is not None:
                            found.append((number, header[0], header[1]))
    return folders, twice, edges


def scan(root):
    """The folders of the tree, the headers named in two of them, and every
    include of one folder's header by another folder's file."""
    folders, twice, edges = graph(root)
    includes = [Include(path, line, header)
                for path, found in edges.items() for line, header, _ in found
                if header.split('/')[0] != path.split('/')[0]]
    return folders, twice, includes


def find_cycle(edges):
    """One cycle of the folder graph {folder: {folder: include}} as a list of
    folders (first repeated last), or None."""
    state = {}

    def visit(folder, path):
        state[folder] = 'open'
        path.append(folder)
        for nxt in sorted(edges.get(folder, {})):
            if state.get(nxt) == 'open':
                return path[path.index(nxt):] + [nxt]
            if nxt not in state:
                found = visit(nxt, path)
                if found:
                    return found
        path.pop()
        state[folder] = 'done'
        return None

    for folder in sorted(edges):
        if folder not in state:
            found = visit(folder, [])
            if found:
                return found
    return None


def check(root, table):
    folders, twice, includes = scan(root)
    faults = []
    for folder in folders:
        if folder not in table.floor_of:
            faults.append('%s: the folder stands on no floor of %s' % (folder, table.name))
    for name, places in twice:
        faults.append('%s: a header of this name stands in %s' % (name, ' and '.join(places)))

    floor = table.floor_of
    made = set()
    unnamed = {}
    for inc in includes:
        key = (inc.path, inc.header)
        made.add(key)
        if inc.source not in floor or inc.target not in floor:
            continue
        if key in table.named:
            continue
        if floor[inc.target] > floor[inc.source]:
            faults.append('%s:%d: includes %s; %s stands below %s and %s does not name this include' %
                          (inc.path, inc.line, inc.header, inc.source, inc.target, table.name))
        else:
            unnamed.setdefault(inc.source, {}).setdefault(inc.target, inc)

    # Unnamed includes go down or sideways; sideways ones may not close a cycle.
    # One cycle at a time, each reported cycle taken out so that the next shows.
    while True:
        cycle = find_cycle(unnamed)
        if not cycle:
            break
        steps = ['%s:%d includes %s' % (unnamed[a][b].path, unnamed[a][b].line, unnamed[a][b].header)
                 for a, b in zip(cycle, cycle[1:])]
        faults.append('%s: the folders include each other round a cycle (%s)' %
                      (' -> '.join(cycle), '; '.join(steps)))
        del unnamed[cycle[0]][cycle[1]]

    for (path, header), number in sorted(table.named.items(), key=lambda item: item[1]):
        source, target = path.split('/')[0], header.split('/')[0]
        if (path, header) not in made:
            faults.append('%s:%d: %s -> %s: the tree makes no such include any more' %
                          (table.name, number, path, header))
        elif source in floor and target in floor and floor[target] < floor[source]:
            faults.append('%s:%d: %s -> %s: an include of a lower floor needs no name' %
                          (table.name, number, path, header))
    return faults


def walls(root, table):
    """What each folder's library sees when it compiles, derived from the
    table: the folders it may include (its own first, then the floors from
    the lowest up to its own), and the headers of higher folders that its
    files reach by the includes the table allows.

    A header that a header reaches is forwarded to the whole library: a
    named include of a header it may see (Dialogs/preference_widgets.h ->
    Shell/preference_records.h reaches everyone who may include Dialogs),
    and what such a header includes in its turn.  A header that only a named
    include of a source file reaches (GameWorld/items.cpp ->
    Network/network_games.h) is forwarded to that file alone.  A header found
    beside the file that includes it needs nothing on the include path.

    Returns ({folder: (visible folders, headers forwarded to the library,
    {source file: headers forwarded to it besides})}, the files of higher
    folders that the walks went through): the walls change when the table
    changes or when one of those files changes its includes."""
    folders, _, edges = graph(root)
    floor = table.floor_of
    order = [folder for floor_folders in table.floors for folder in floor_folders]
    through = set()

    def reach(seeds, visible):
        todo = list(seeds)
        seen = set(todo)
        forwards = set()
        while todo:
            path = todo.pop()
            source = path.split('/')[0]
            for _, header, beside in edges[path]:
                target = header.split('/')[0]
                if source not in floor or target not in floor:
                    continue
                if floor[target] > floor[source] and (path, header) not in table.named:
                    continue      # refused by the check; it shall not compile either
                if target not in visible:
                    through.add(header)
                    if not beside:
                        forwards.add(header)
                if header not in seen:
                    seen.add(header)
                    todo.append(header)
        return forwards

    found = {}
    for folder in folders:
        if folder not in floor:
            continue
        visible = [folder] + [f for f in order if f != folder and floor[f] <= floor[folder]]
        # Any header that the library may see may be included by any of its files.
        shared = reach([path for path in edges
                        if path.split('/')[0] in visible and path.endswith(HEADER_SUFFIXES)], visible)
        own = {}
        for path in edges:
            if path.split('/')[0] == folder and not path.endswith(HEADER_SUFFIXES):
                extra = reach([path], visible) - shared
                if extra:
                    own[path] = sorted(extra)
        found[folder] = (visible, sorted(shared), own)
    return found, sorted(through)


def write_walls(root, table, out):
    """Writes the walls as a CMake script that sets CORVANE_WALL_VISIBLE_<folder>,
    CORVANE_WALL_FORWARDS_<folder> and CORVANE_WALL_FILE_FORWARDS_<source file>
    (headers and source files below root), CORVANE_WALL_FILES_<folder>
    (the source files with headers of their own) and CORVANE_WALL_THROUGH
    (absolute paths).  The file is rewritten only when it changes."""
    found, through = walls(root, table)
    lines = ['# Written by check_includes.py --walls from %s; do not edit.' % table.name]
    for folder in sorted(found):
        visible, shared, own = found[folder]
        lines.append('set(CORVANE_WALL_VISIBLE_%s %s)' % (folder, ' '.join(visible)))
        lines.append('set(CORVANE_WALL_FORWARDS_%s %s)' % (folder, ' '.join(shared)))
        lines.append('set(CORVANE_WALL_FILES_%s %s)' % (folder, ' '.join(sorted(own))))
        for path in sorted(own):
            lines.append('set(CORVANE_WALL_FILE_FORWARDS_%s %s)' % (path, ' '.join(own[path])))
    lines.append('set(CORVANE_WALL_THROUGH')
    lines += ['  "%s"' % os.path.join(root, path).replace(os.sep, '/') for path in through]
    lines.append(')')
    text = '\n'.join(lines) + '\n'
    try:
        with open(out, encoding='utf-8') as f:
            if f.read() == text:
                return
    except OSError:
        pass
    with open(out, 'w', encoding='utf-8') as f:
        f.write(text)


def update(root, table):
    """Rewrites the named includes of the table from the tree."""
    _, _, includes = scan(root)
    floor = table.floor_of
    keep = set()
    for inc in includes:
        if inc.source not in floor or inc.target not in floor:
            continue
        key = (inc.path, inc.header)
        if floor[inc.target] > floor[inc.source] or (floor[inc.target] == floor[inc.source]
                                                      and key in table.named):
            keep.add(key)
    # Everything up to the last floor stays; the names follow, by floor pair.
    last_floor = max(i for i, raw in enumerate(table.lines) if FLOOR.match(raw.split('#', 1)[0].strip()))
    head = table.lines[:last_floor + 1]
    while head and not head[-1].strip():
        head.pop()
    out = head + ['']
    by_pair = {}
    for path, header in keep:
        by_pair.setdefault((path.split('/')[0], header.split('/')[0]), []).append((path, header))
    for pair in sorted(by_pair, key=lambda p: (floor[p[0]], p[0], floor[p[1]], p[1])):
        out.append('# %s -> %s' % pair)
        width = max(len(path) for path, _ in by_pair[pair])
        for path, header in sorted(by_pair[pair]):
            out.append('%-*s -> %s' % (width, path, header))
        out.append('')
    with open(table.path, 'w', encoding='utf-8') as f:
        f.write('\n'.join(out).rstrip('\n') + '\n')


def main(argv):
    args = argv[1:]
    updating = bool(args) and args[0] == '--update'
    walling = bool(args) and args[0] == '--walls'
    if updating:
        args = args[1:]
    out = None
    if walling:
        if len(args) < 3:
            sys.exit(__doc__)
        out = args[2]
        args = args[1:2] + args[3:]
    if len(args) not in (1, 2):
        sys.exit(__doc__)
    root = os.path.abspath(args[0])
    path = args[1] if len(args) == 2 else os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                       'allowed_includes.txt')
    table = Table(path)
    if updating:
        update(root, table)
        return 0
    if walling:
        write_walls(root, table, out)
        return 0
    faults = check(root, table)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))

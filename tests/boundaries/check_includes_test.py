#!/usr/bin/env python3
"""The include check on small trees of its own, each with one kind of fault,
and on the engine's source tree."""
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, 'check_includes.py')
SOURCE = os.path.join(HERE, '..', '..', 'Source_Files')
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True
import check_includes as checker  # noqa: E402

FOLDERS = ('Core', 'Misc', 'GameWorld', 'Sound', 'Renderer', 'Shell', 'Front')
FLOORS = """\
floor: Core Misc
floor: GameWorld
floor: Sound Renderer
floor: Shell
floor: Front
"""


class Tree:
    """A source tree and its table in a temporary folder."""

    def __init__(self, files, named=''):
        self.dir = tempfile.TemporaryDirectory()
        self.root = os.path.join(self.dir.name, 'src')
        self.table = os.path.join(self.dir.name, 'table.txt')
        for folder in FOLDERS:
            os.makedirs(os.path.join(self.root, folder), exist_ok=True)
        for path, text in files.items():
            full = os.path.join(self.root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, 'w') as f:
                f.write(text)
        with open(self.table, 'w') as f:
            f.write(FLOORS + named)

    def run(self, *options):
        done = subprocess.run([sys.executable, CHECK, *options, self.root, self.table],
                              capture_output=True, text=True)
        return done.returncode, done.stdout.splitlines()

    def named(self):
        with open(self.table) as f:
            return [line.strip() for line in f if '->' in line and not line.startswith('#')]

    def close(self):
        self.dir.cleanup()


def run_check(files, named=''):
    tree = Tree(files, named)
    try:
        return tree.run()
    finally:
        tree.close()


class IncludeCheck(unittest.TestCase):
    def test_allowed_includes_pass(self):
        code, lines = run_check({
            'Core/wad.h': '',
            'Core/wad.cpp': '#include "wad.h"\n#include <cstdio>\n#include "SDL.h"\n',
            'Misc/queue.h': '#include "wad.h"\n',
            'GameWorld/map.h': '#include "wad.h"\n#include "queue.h"\n',
            'GameWorld/map.cpp': '#include "map.h"\n#  include "Core/wad.h"\n',
            # One way across a floor is no cycle.
            'Sound/mixer.h': '#include "map.h"\n',
            'Renderer/render.cpp': '#include "mixer.h"\n',
            'Shell/main.cpp': '#include "render.h"\n#include "mixer.h"\n',
            'Renderer/render.h': '',
            'Front/front.cpp': '#include "main.h"\n#include "map.h"\n',
            'Shell/main.h': '',
        })
        self.assertEqual((code, lines), (0, []))

    def test_a_named_include_of_a_higher_floor_is_allowed(self):
        files = {'Shell/flow.h': '', 'GameWorld/map.cpp': '#include "flow.h"\n'}
        self.assertEqual(run_check(files, 'GameWorld/map.cpp -> Shell/flow.h\n'), (0, []))
        # The name is of the file and the header, not of the folder pair.
        files['GameWorld/items.cpp'] = '#include "flow.h"\n'
        self.assertEqual(run_check(files, 'GameWorld/map.cpp -> Shell/flow.h\n'),
                         (1, ['GameWorld/items.cpp:1: includes Shell/flow.h; GameWorld stands below Shell '
                              'and table.txt does not name this include']))

    def test_faults_are_named_with_file_and_line(self):
        cases = [
            # A new include of a higher floor, by plain and by folder-qualified name.
            ({'GameWorld/map.h': '', 'Core/wad.cpp': '// first\n#include "map.h"\n'}, '',
             ['Core/wad.cpp:2: includes GameWorld/map.h; Core stands below GameWorld '
              'and table.txt does not name this include']),
            ({'Shell/flow.h': '', 'Renderer/render.cpp': '#include <Shell/flow.h>\n'}, '',
             ['Renderer/render.cpp:1: includes Shell/flow.h; Renderer stands below Shell '
              'and table.txt does not name this include']),
            # Nothing below the top floor includes its headers.
            ({'Front/front.h': '', 'Shell/main.cpp': '#include "front.h"\n'}, '',
             ['Shell/main.cpp:1: includes Front/front.h; Shell stands below Front '
              'and table.txt does not name this include']),
            # Two folders of one floor that include each other.
            ({'Sound/mixer.h': '', 'Renderer/render.h': '',
              'Sound/mixer.cpp': '#include "mixer.h"\n#include "render.h"\n',
              'Renderer/render.cpp': '#include "mixer.h"\n'}, '',
             ['Renderer -> Sound -> Renderer: the folders include each other round a cycle '
              '(Renderer/render.cpp:1 includes Sound/mixer.h; Sound/mixer.cpp:2 includes Renderer/render.h)']),
            # A cycle that a named include does not close is refused too.
            ({'Core/wad.h': '', 'Misc/queue.h': '#include "wad.h"\n', 'Core/buffer.h': '#include "queue.h"\n',
              'Core/wad.cpp': '#include "queue.h"\n'}, 'Core/buffer.h -> Misc/queue.h\n',
             ['Core -> Misc -> Core: the folders include each other round a cycle '
              '(Core/wad.cpp:1 includes Misc/queue.h; Misc/queue.h:1 includes Core/wad.h)']),
            # A name that the tree no longer needs.
            ({'Shell/flow.h': '', 'GameWorld/map.cpp': ''}, 'GameWorld/map.cpp -> Shell/flow.h\n',
             ['table.txt:6: GameWorld/map.cpp -> Shell/flow.h: the tree makes no such include any more']),
            ({'GameWorld/map.h': '', 'Shell/flow.cpp': '#include "map.h"\n'}, 'Shell/flow.cpp -> GameWorld/map.h\n',
             ['table.txt:6: Shell/flow.cpp -> GameWorld/map.h: an include of a lower floor needs no name']),
            # One header name in two folders.
            ({'Core/map.h': '', 'GameWorld/map.h': ''}, '',
             ['map.h: a header of this name stands in Core and GameWorld']),
            # A folder on no floor.
            ({'Network/net.cpp': ''}, '', ['Network: the folder stands on no floor of table.txt']),
        ]
        for files, named, expected in cases:
            code, lines = run_check(files, named)
            self.assertEqual(code, 1, files)
            self.assertEqual(lines, expected, files)

    def test_update_names_the_includes_of_higher_floors(self):
        tree = Tree({
            'Shell/flow.h': '', 'Sound/mixer.h': '', 'Core/wad.h': '', 'Misc/queue.h': '#include "wad.h"\n',
            'GameWorld/map.cpp': '#include "flow.h"\n#include "mixer.h"\n#include "wad.h"\n',
            'Core/buffer.h': '#include "queue.h"\n',
        }, 'Core/buffer.h -> Misc/queue.h\nGameWorld/gone.cpp -> Shell/flow.h\n')
        try:
            self.assertEqual(tree.run('--update'), (0, []))
            # The same-floor name stays while it is made; the stale one goes.
            self.assertEqual(tree.named(), ['Core/buffer.h -> Misc/queue.h', 'GameWorld/map.cpp -> Sound/mixer.h',
                                            'GameWorld/map.cpp -> Shell/flow.h'])
            self.assertEqual(tree.run(), (0, []))
        finally:
            tree.close()

    def test_walls_let_through_only_what_the_table_allows(self):
        tree = Tree({
            'Core/wad.h': '',
            'Sound/mixer.h': '',
            'Renderer/render.h': '',
            # A named upward include of a source file is its own; the header it
            # names includes, in its turn, a header beside it and one of a
            # lower floor than its own.
            'GameWorld/map.cpp': '#include "flow.h"\n#include "wad.h"\n',
            'Shell/flow.h': '#include "flow_detail.h"\n#include "render.h"\n',
            'Shell/flow_detail.h': '#include "mixer.h"\n',
            # Of what the named header reaches, only what the folder may not see.
            'Renderer/view.cpp': '#include "flow.h"\n',
            # A header that names an upward include is seen by all who may see it.
            'Renderer/widgets.h': '#include "records.h"\n',
            'Shell/records.h': '',
            # Refused includes open no door.
            'GameWorld/items.cpp': '#include "widgets.h"\n',
            'Core/wad.cpp': '#include "mixer.h"\n',
        }, 'GameWorld/map.cpp -> Shell/flow.h\nRenderer/view.cpp -> Shell/flow.h\n'
           'Renderer/widgets.h -> Shell/records.h\n')
        try:
            found, through = checker.walls(tree.root, checker.Table(tree.table))
            self.assertEqual(found, {
                'Core': (['Core', 'Misc'], [], {}),
                'Misc': (['Misc', 'Core'], [], {}),
                'GameWorld': (['GameWorld', 'Core', 'Misc'], [],
                              {'GameWorld/map.cpp': ['Renderer/render.h', 'Shell/flow.h', 'Sound/mixer.h']}),
                'Sound': (['Sound', 'Core', 'Misc', 'GameWorld', 'Renderer'], ['Shell/records.h'], {}),
                'Renderer': (['Renderer', 'Core', 'Misc', 'GameWorld', 'Sound'], ['Shell/records.h'],
                             {'Renderer/view.cpp': ['Shell/flow.h']}),
                'Shell': (['Shell', 'Core', 'Misc', 'GameWorld', 'Sound', 'Renderer'], [], {}),
                'Front': (['Front', 'Core', 'Misc', 'GameWorld', 'Sound', 'Renderer', 'Shell'], [], {}),
            })
            # The files whose includes the walls depend on.
            self.assertEqual(through, ['Renderer/render.h', 'Shell/flow.h', 'Shell/flow_detail.h',
                                       'Shell/records.h', 'Sound/mixer.h'])
            out = os.path.join(tree.dir.name, 'walls.cmake')
            done = subprocess.run([sys.executable, CHECK, '--walls', tree.root, out, tree.table],
                                  capture_output=True, text=True)
            self.assertEqual((done.returncode, done.stdout, done.stderr), (0, '', ''))
            with open(out) as f:
                lines = f.read().splitlines()
            for line in ['set(CORVANE_WALL_VISIBLE_GameWorld GameWorld Core Misc)',
                         'set(CORVANE_WALL_FORWARDS_GameWorld )',
                         'set(CORVANE_WALL_FILES_GameWorld GameWorld/map.cpp)',
                         'set(CORVANE_WALL_FILE_FORWARDS_GameWorld/map.cpp Renderer/render.h Shell/flow.h Sound/mixer.h)',
                         'set(CORVANE_WALL_FORWARDS_Sound Shell/records.h)',
                         '  "%s/Shell/flow_detail.h"' % tree.root]:
                self.assertIn(line, lines)
        finally:
            tree.close()

    def test_engine_tree_keeps_to_the_table(self):
        done = subprocess.run([sys.executable, CHECK, SOURCE], capture_output=True, text=True)
        self.assertEqual(done.stdout, '')
        self.assertEqual(done.returncode, 0)


if __name__ == '__main__':
    unittest.main()

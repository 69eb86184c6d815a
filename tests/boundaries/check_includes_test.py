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

TABLE = """\
Core: Misc
Misc: Core
GameWorld: Core Misc
Pending: *
"""


def run_check(files, table=TABLE):
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            full = os.path.join(root, 'src', path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, 'w') as f:
                f.write(text)
        for folder in ('Core', 'Misc', 'GameWorld', 'Pending'):
            os.makedirs(os.path.join(root, 'src', folder), exist_ok=True)
        with open(os.path.join(root, 'table.txt'), 'w') as f:
            f.write(table)
        done = subprocess.run([sys.executable, CHECK, os.path.join(root, 'src'), os.path.join(root, 'table.txt')],
                              capture_output=True, text=True)
        return done.returncode, done.stdout.splitlines()


class IncludeCheck(unittest.TestCase):
    def test_allowed_includes_pass(self):
        code, lines = run_check({
            'Core/wad.h': '',
            'Core/wad.cpp': '#include "wad.h"\n#include <cstdio>\n#include "SDL.h"\n',
            'GameWorld/map.h': '#include "wad.h"\n',
            'GameWorld/map.cpp': '#include "map.h"\n#  include "Core/wad.h"\n',
            'Pending/standin.cpp': '#include "map.h"\n',
        })
        self.assertEqual((code, lines), (0, []))

    def test_faults_are_named_with_file_and_line(self):
        cases = [
            # The ground floor reaching up, by plain and by folder-qualified name.
            ({'GameWorld/map.h': '', 'Core/wad.cpp': '// first\n#include "map.h"\n'},
             ['Core/wad.cpp:2: includes GameWorld/map.h; Core may not use GameWorld']),
            ({'GameWorld/map.h': '', 'Core/wad.cpp': '#include <GameWorld/map.h>\n'},
             ['Core/wad.cpp:1: includes GameWorld/map.h; Core may not use GameWorld']),
            # Nobody but the stand-ins includes a stand-in header.
            ({'Pending/standin.h': '', 'GameWorld/map.cpp': '#include "standin.h"\n'},
             ['GameWorld/map.cpp:1: includes Pending/standin.h; GameWorld may not use Pending']),
            # One header name in two folders.
            ({'Core/map.h': '', 'GameWorld/map.h': ''}, ['map.h: a header of this name stands in Core and GameWorld']),
            # A folder the table does not know.
            ({'Renderer/render.cpp': ''}, ['Renderer: the folder has no line in table.txt']),
        ]
        for files, expected in cases:
            code, lines = run_check(files)
            self.assertEqual(code, 1, files)
            self.assertEqual(lines, expected, files)

    def test_engine_tree_keeps_to_the_table(self):
        done = subprocess.run([sys.executable, CHECK, SOURCE], capture_output=True, text=True)
        self.assertEqual(done.stdout, '')
        self.assertEqual(done.returncode, 0)


if __name__ == '__main__':
    unittest.main()

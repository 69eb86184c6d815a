#!/usr/bin/env python3
"""An include that the table refuses does not compile: probes compiled with
the very command that the build uses for each file of the subsystems'
libraries (from the build tree's compile_commands.json).

Usage: include_walls_test.py BUILD_DIR [unittest options]"""
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile
import unittest
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, '..', '..', 'Source_Files'))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True
import check_includes as checker  # noqa: E402

BUILD = None


def library_commands():
    """{source file below Source_Files: (directory, arguments, path)} for each
    file of the tree that a subsystem's library (or the program's main) compiles."""
    with open(os.path.join(BUILD, 'compile_commands.json'), encoding='utf-8') as f:
        entries = json.load(f)
    found = {}
    for entry in entries:
        path = os.path.normpath(os.path.join(entry['directory'], entry['file']))
        if os.path.dirname(os.path.dirname(path)) != SOURCE:
            continue
        arguments = entry['arguments'] if 'arguments' in entry else shlex.split(entry['command'])
        # The library's own objects, not a program's or a test's that compiles a file of the tree.
        output = arguments[arguments.index('-o') + 1]
        if '/corvane_' not in '/' + output.replace(os.sep, '/'):
            continue
        found[os.path.relpath(path, SOURCE).replace(os.sep, '/')] = (entry['directory'], arguments, entry['file'])
    return found


COMMANDS = {}


def compile_probe(path, text):
    """Compiles TEXT with the command of the tree's file PATH: (exit code, messages)."""
    directory, arguments, source = COMMANDS[path]
    with tempfile.TemporaryDirectory() as scratch:
        probe = os.path.join(scratch, 'probe.cpp')
        with open(probe, 'w', encoding='utf-8') as f:
            f.write(text)
        args = list(arguments)
        args[args.index('-o') + 1] = os.path.join(scratch, 'probe.o')
        args[args.index(source)] = probe
        done = subprocess.run(args, cwd=directory, capture_output=True, text=True)
        return done.returncode, done.stderr


class IncludeWalls(unittest.TestCase):
    def test_a_forbidden_include_does_not_compile(self):
        cases = [
            # The world below the presentation.
            ('GameWorld/map.cpp', 'render.h', False),
            ('GameWorld/map.cpp', 'screen_drawing.h', False),
            ('GameWorld/map.cpp', 'sound_manager.h', False),
            ('GameWorld/map.cpp', 'interface.h', False),
            ('GameWorld/map.cpp', 'world_services_fill.h', False),
            # Not by the folder's name either.
            ('GameWorld/map.cpp', 'Renderer/render.h', False),
            # Its own folder and the floors below.
            ('GameWorld/map.cpp', 'map.h', True),
            ('GameWorld/map.cpp', 'wad.h', True),
            ('GameWorld/map.cpp', 'button_registers.h', True),
            # A named upward include is the named file's alone.
            ('GameWorld/items.cpp', 'script_interpreter.h', True),
            ('GameWorld/items.cpp', 'XML_LevelScript.h', False),
            ('GameWorld/map.cpp', 'script_interpreter.h', False),
            # The world reaches the network only through its services.
            ('GameWorld/game_wad.cpp', 'network.h', False),
            ('GameWorld/items.cpp', 'network_games.h', False),
            ('Shell/world_services_fill.cpp', 'network_games.h', True),
            ('Sound/sound_manager.cpp', 'preference_records.h', True),
            ('Sound/sound_manager.cpp', 'preferences.h', False),
            ('Sound/mixer.cpp', 'preference_records.h', False),
            ('Renderer/ViewControl.cpp', 'screen_drawing.h', True),
            ('Renderer/render.cpp', 'screen_drawing.h', False),
            ('Renderer/render.cpp', 'mixer.h', True),
            # The ground floor sees only itself; its folders see each other.
            ('Core/wad.cpp', 'map.h', False),
            ('Core/wad.cpp', 'button_registers.h', False),
            ('Core/wad.cpp', 'CircularQueue.h', True),
            ('Platform/display_area.cpp', 'wad.h', True),
            ('Platform/display_area.cpp', 'map.h', False),
            # A header that names an upward include takes it to all who may include it.
            ('Dialogs/w_list.cpp', 'preference_widgets.h', True),
            ('Dialogs/w_list.cpp', 'preference_records.h', True),
            ('Dialogs/w_list.cpp', 'preferences.h', False),
            ('Shell/shell.cpp', 'preference_widgets.h', True),
            ('Shell/shell.cpp', 'world_services_fill.h', True),
            ('Shell/shell.cpp', 'network_dialog_widgets.h', False),
            # The program's main is the shell's.
            ('Shell/main.cpp', 'render.h', True),
            ('Shell/main.cpp', 'network_dialog_widgets.h', False),
            # The top floor sees every floor below it.
            ('NetworkDialogs/network_dialogs.cpp', 'render.h', True),
            ('NetworkDialogs/network_dialogs.cpp', 'interface.h', True),
        ]
        with ThreadPoolExecutor(max_workers=4) as pool:
            results = list(pool.map(lambda case: compile_probe(case[0], '#include "%s"\n' % case[1]), cases))
        for (path, header, allowed), (code, messages) in zip(cases, results):
            with self.subTest(path=path, header=header):
                if allowed:
                    self.assertEqual((code, messages), (0, ''))
                else:
                    self.assertNotEqual(code, 0)
                    self.assertIn('%s: No such file or directory' % header, messages)

    def test_each_file_sees_exactly_what_the_table_allows(self):
        # Every header of the tree, probed by name with every file's command:
        # seen where the table lets the file include it (or reach it through a
        # header it includes), unseen everywhere else.
        found, _ = checker.walls(SOURCE, checker.Table(os.path.join(HERE, 'allowed_includes.txt')))
        headers = sorted(path for path in checker.graph(SOURCE)[2] if path.endswith(checker.HEADER_SUFFIXES))

        def probe(path):
            visible, shared, own = found[path.split('/')[0]]
            lines = []
            for header in headers:
                seen = header.split('/')[0] in visible or header in shared or header in own.get(path, [])
                name = header.split('/', 1)[1]
                lines += ['#if %s__has_include("%s")' % ('!' if seen else '', name),
                          '#error "%s %s"' % (name, 'unseen' if seen else 'seen'), '#endif']
            return compile_probe(path, '\n'.join(lines) + '\n')

        paths = sorted(COMMANDS)
        with ThreadPoolExecutor(max_workers=4) as pool:
            results = list(pool.map(probe, paths))
        for path, (code, messages) in zip(paths, results):
            with self.subTest(path=path):
                self.assertEqual((code, re.findall(r'#error "([^"]+)"', messages)), (0, []), messages[:2000])

    def test_every_source_file_has_its_command(self):
        paths = [path for path in checker.graph(SOURCE)[2] if path.endswith(('.cpp', '.cc', '.c'))]
        self.assertEqual(sorted(COMMANDS), sorted(paths))


if __name__ == '__main__':
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    BUILD = sys.argv.pop(1)
    COMMANDS.update(library_commands())
    unittest.main()

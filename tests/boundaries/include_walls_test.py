#!/usr/bin/env python3
"""An include that the table refuses does not compile: probes compiled with
the very command that the build uses for a file of each subsystem's library
(from the build tree's compile_commands.json).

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
    """{folder: (directory, arguments)} for one file of each folder's library."""
    with open(os.path.join(BUILD, 'compile_commands.json'), encoding='utf-8') as f:
        entries = json.load(f)
    found = {}
    for entry in entries:
        path = os.path.normpath(entry['file'])
        if os.path.dirname(os.path.dirname(path)) != SOURCE:
            continue
        arguments = entry['arguments'] if 'arguments' in entry else shlex.split(entry['command'])
        # The library's own objects, not a program's or a test's that compiles a file of the tree.
        output = arguments[arguments.index('-o') + 1]
        if '/corvane_' not in '/' + output.replace(os.sep, '/'):
            continue
        found.setdefault(os.path.basename(os.path.dirname(path)), (entry['directory'], arguments, path))
    return found


COMMANDS = {}


def compile_probe(folder, text):
    """Compiles TEXT as if it were a file of FOLDER's library: (exit code, messages)."""
    directory, arguments, source = COMMANDS[folder]
    with tempfile.TemporaryDirectory() as scratch:
        probe = os.path.join(scratch, 'probe.cpp')
        with open(probe, 'w', encoding='utf-8') as f:
            f.write(text)
        args = list(arguments)
        args[args.index('-o') + 1] = os.path.join(scratch, 'probe.o')
        args[args.index(source) if source in args else args.index(os.path.relpath(source, directory))] = probe
        done = subprocess.run(args, cwd=directory, capture_output=True, text=True)
        return done.returncode, done.stderr


class IncludeWalls(unittest.TestCase):
    def test_a_forbidden_include_does_not_compile(self):
        cases = [
            # The world below the presentation.
            ('GameWorld', 'render.h', False),
            ('GameWorld', 'screen_drawing.h', False),
            ('GameWorld', 'sound_manager.h', False),
            ('GameWorld', 'interface.h', False),
            ('GameWorld', 'world_services_fill.h', False),
            # Not by the folder's name either.
            ('GameWorld', 'Renderer/render.h', False),
            # Its own folder, the floors below, and a named upward include.
            ('GameWorld', 'map.h', True),
            ('GameWorld', 'wad.h', True),
            ('GameWorld', 'button_registers.h', True),
            ('GameWorld', 'network.h', True),
            ('GameWorld', 'script_interpreter.h', True),
            # The ground floor sees only itself; its folders see each other.
            ('Core', 'map.h', False),
            ('Core', 'button_registers.h', False),
            ('Core', 'CircularQueue.h', True),
            ('Platform', 'wad.h', True),
            ('Platform', 'map.h', False),
            # Named upward includes go by header, not by folder.
            ('Sound', 'preference_records.h', True),
            ('Sound', 'preferences.h', False),
            ('Renderer', 'screen_drawing.h', True),
            ('Renderer', 'screen.h', False),
            ('Renderer', 'mixer.h', True),
            # A header that names an upward include takes it to those who include it.
            ('Dialogs', 'preference_widgets.h', True),
            ('Shell', 'preference_widgets.h', True),
            ('Shell', 'world_services_fill.h', True),
            ('Shell', 'network_dialog_widgets.h', False),
            # The stand-ins see what they stand in for.
            ('Pending', 'render.h', True),
            ('Pending', 'network_dialogs.h', True),
        ]
        with ThreadPoolExecutor(max_workers=4) as pool:
            results = list(pool.map(lambda case: compile_probe(case[0], '#include "%s"\n' % case[1]), cases))
        for (folder, header, allowed), (code, messages) in zip(cases, results):
            with self.subTest(folder=folder, header=header):
                if allowed:
                    self.assertEqual((code, messages), (0, ''))
                else:
                    self.assertNotEqual(code, 0)
                    self.assertIn('%s: No such file or directory' % header, messages)

    def test_each_library_sees_exactly_what_the_table_allows(self):
        # Every header of the tree, probed by name: seen where the table lets
        # the folder include it (or reach it through a header it includes),
        # unseen everywhere else.
        found, _ = checker.walls(SOURCE, checker.Table(os.path.join(HERE, 'allowed_includes.txt')))
        headers = sorted(path for path in checker.graph(SOURCE)[2] if path.endswith(('.h', '.hpp')))

        def probe(folder):
            visible, forwards = found[folder]
            lines = []
            for header in headers:
                seen = header.split('/')[0] in visible or header in forwards
                name = header.split('/', 1)[1]
                lines += ['#if %s__has_include("%s")' % ('!' if seen else '', name),
                          '#error "%s %s"' % (name, 'unseen' if seen else 'seen'), '#endif']
            return compile_probe(folder, '\n'.join(lines) + '\n')

        folders = sorted(COMMANDS)
        self.assertLessEqual(set(folders), set(found))
        with ThreadPoolExecutor(max_workers=4) as pool:
            results = list(pool.map(probe, folders))
        for folder, (code, messages) in zip(folders, results):
            with self.subTest(folder=folder):
                self.assertEqual((code, re.findall(r'#error "([^"]+)"', messages)), (0, []), messages[:2000])

    def test_every_library_has_its_command(self):
        folders = {folder for folder in os.listdir(SOURCE) if any(
            name.endswith(('.cpp', '.c')) and name != 'main.cpp'
            for name in os.listdir(os.path.join(SOURCE, folder)))}
        self.assertEqual(sorted(COMMANDS), sorted(folders))


if __name__ == '__main__':
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    BUILD = sys.argv.pop(1)
    COMMANDS.update(library_commands())
    unittest.main()

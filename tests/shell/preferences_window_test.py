#!/usr/bin/env python3
"""A damaged preferences file in a real X window: Xvfb, the sample scenario
with a preferences file cut short.  The program must set the file aside byte
for byte, say so on its output, and hold its start in an alert in the window
until a key is pressed; then reach the main menu and write a whole new file.
Started again, it says nothing more.  Exits 77 (skipped) when Xvfb, xdotool
or xwd is missing."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "screen"))
import x_window as window  # noqa: E402

SKIP = 77
NOTICE = "Corvane could not read its preferences file"
DAMAGED = b'<sole_prefs>\n<player color="3" team="5"/>\n<sound volume="6'


def lit_pixels(rows, left, top, right, bottom):
    return sum(1 for row in rows[top:bottom] for pixel in row[left:right] if pixel != (0, 0, 0))


def shows_an_alert(rows):
    """Text in the middle of a black screen, nothing near its edges."""
    height, width = len(rows), len(rows[0])
    middle = lit_pixels(rows, width // 4, height // 4, width * 3 // 4, height * 3 // 4)
    edges = (lit_pixels(rows, 0, 0, width, height // 8) + lit_pixels(rows, 0, height * 7 // 8, width, height))
    return middle > 200 and edges == 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--builder", required=True)
    parser.add_argument("--shot", help="where to keep the shot of the alert as PNG")
    args = parser.parse_args()
    args.program = os.path.abspath(args.program)
    args.builder = os.path.abspath(args.builder)

    missing = [tool for tool in ("Xvfb", "xdotool", "xwd") if not shutil.which(tool)]
    if missing:
        print("skipped: %s not installed (tools/install-deps.sh installs them)" % ", ".join(missing))
        return SKIP

    work = tempfile.mkdtemp(prefix="corvane-preferences-window-")
    log = open(os.path.join(work, "log"), "w+")
    server = game = None
    try:
        subprocess.run([args.builder, os.path.join(work, "data")], check=True, stdout=log, stderr=log)
        data = os.path.join(work, "data")
        preferences = os.path.join(data, "Corvane Preferences")
        kept = preferences + ".unreadable"
        with open(preferences, "wb") as f:
            f.write(DAMAGED)
        server, display = window.start_xvfb(log)
        env = dict(os.environ, DISPLAY=display, SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="dummy",
                   ASAN_OPTIONS="detect_leaks=0")

        def press(win, name):
            """A key held as a person holds it."""
            subprocess.run(["xdotool", "keydown", "--window", win, name], env=env, check=True,
                           stderr=subprocess.DEVNULL)
            time.sleep(0.15)
            subprocess.run(["xdotool", "keyup", "--window", win, name], env=env, check=True,
                           stderr=subprocess.DEVNULL)

        def start(output_name):
            output_path = os.path.join(work, output_name)
            output = open(output_path, "w")
            process = subprocess.Popen([args.program, "-s", "-w"], cwd=work, env=env, stdout=output,
                                       stderr=output)
            output.close()

            def text():
                with open(output_path, errors="replace") as f:
                    return f.read()

            def found_window():
                if process.poll() is not None:
                    raise RuntimeError("the program ended with status %d" % process.returncode)
                found = subprocess.run(["xdotool", "search", "--name", "Corvane"], env=env,
                                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.split()
                return found[0].decode() if found else None

            return process, window.wait_for(found_window, 30, "the window"), text

        def reach_main_menu(process, win, text):
            def main_menu_up():
                if process.poll() is not None:
                    raise RuntimeError("the program ended with status %d" % process.returncode)
                if "New Game\n" in text():
                    return True
                press(win, "space")
                return False

            window.wait_for(main_menu_up, 60, "the main menu")

        failures = []
        game, win, output = start("log-first-run")
        window.wait_for(lambda: NOTICE in output(), 30, "the notice on the program's output")
        rows = window.wait_for(lambda: (lambda r: r if shows_an_alert(r) else None)(window.shot(env)), 30,
                               "the alert in the window")
        if args.shot:
            window.x_display_shot.write_png(args.shot, rows)
        # The start waits for the player: no menu comes while the alert stands.
        time.sleep(2)
        if "New Game\n" in output():
            failures.append("the main menu came up behind the alert")
        if not shows_an_alert(window.shot(env)):
            failures.append("the alert went away by itself")
        press(win, "Return")
        reach_main_menu(game, win, output)
        if output().count(NOTICE) != 1:
            failures.append("the notice was told %d times on the output, not once" % output().count(NOTICE))
        window.stop(game)
        game = None

        if not os.path.exists(kept):
            failures.append("the damaged file was not kept as %s" % kept)
        else:
            with open(kept, "rb") as f:
                if f.read() != DAMAGED:
                    failures.append("the kept file is not the damaged file")
        with open(preferences, "rb") as f:
            written = f.read()
        if not written.endswith(b"</sole_prefs>\n\n"):
            failures.append("no whole preferences file was written in the damaged one's place")

        # Started again over the new file: nothing to tell, no alert.
        game, win, output = start("log-second-run")
        reach_main_menu(game, win, output)
        if NOTICE in output():
            failures.append("the second start told of a damaged file")
        window.stop(game)
        game = None

        for failure in failures:
            print("FAILED: " + failure)
        return 1 if failures else 0
    except (RuntimeError, subprocess.CalledProcessError) as error:
        log.seek(0)
        output_text = log.read()
        for name in ("log-first-run", "log-second-run"):
            path = os.path.join(work, name)
            if os.path.exists(path):
                with open(path, errors="replace") as text:
                    output_text += "--- %s ---\n%s" % (name, text.read()[-3000:])
        print("FAILED: %s\n--- log ---\n%s" % (error, output_text[-6000:]))
        return 1
    finally:
        for process in (game, server):
            window.stop(process)
        log.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

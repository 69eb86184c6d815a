#!/usr/bin/env python3
"""The program in a real X window: Xvfb, the sample scenario, a new game
started and walked by keys for a few seconds, then a shot of the X display
that must show a rendered view over the HUD area, not a blank or one-coloured
screen.  Exits 77 (skipped) when Xvfb, xdotool or xwd is missing."""

import argparse
import collections
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import x_display_shot  # noqa: E402

SKIP = 77


def start_xvfb(log):
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "640x480x24", "-nolisten", "tcp"],
        pass_fds=(write_end,), stdout=log, stderr=log)
    os.close(write_end)
    number = b""
    with os.fdopen(read_end, "rb") as reader:
        while not number.endswith(b"\n"):
            byte = reader.read(1)
            if not byte:
                break
            number += byte
    if not number.strip():
        server.kill()
        raise RuntimeError("Xvfb named no display")
    return server, ":" + number.decode().strip()


def wait_for(condition, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.1)
    raise RuntimeError("timed out waiting for " + what)


def shot(env):
    data = subprocess.run(["xwd", "-root", "-silent"], env=env, check=True, stdout=subprocess.PIPE).stdout
    return x_display_shot.read_xwd(data)


def area_colours(rows, top, bottom):
    return collections.Counter(pixel for row in rows[top:bottom] for pixel in row)


def looks_rendered(colours):
    """Many colours, none covering most of the area."""
    total = sum(colours.values())
    return len(colours) >= 12 and colours.most_common(1)[0][1] < total * 0.8


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--builder", required=True)
    parser.add_argument("--shot", help="where to keep the last shot as PNG")
    parser.add_argument("--expect-hud", action="store_true", help="the HUD area must be drawn too")
    args = parser.parse_args()
    args.program = os.path.abspath(args.program)
    args.builder = os.path.abspath(args.builder)

    missing = [tool for tool in ("Xvfb", "xdotool", "xwd") if not shutil.which(tool)]
    if missing:
        print("skipped: %s not installed (tools/install-deps.sh installs them)" % ", ".join(missing))
        return SKIP

    work = tempfile.mkdtemp(prefix="corvane-window-")
    log = open(os.path.join(work, "log"), "w+")
    server = game = None
    try:
        subprocess.run([args.builder, os.path.join(work, "data")], check=True, stdout=log, stderr=log)
        # The view is what is looked at: no chapter picture stands before it.
        os.remove(os.path.join(work, "data", "Map.resources"))
        server, display = start_xvfb(log)
        env = dict(os.environ, DISPLAY=display, SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="dummy",
                   ASAN_OPTIONS="detect_leaks=0")
        game = subprocess.Popen([args.program, "-s", "-w"], cwd=work, env=env, stdout=log, stderr=log)

        def window():
            found = subprocess.run(["xdotool", "search", "--name", "Corvane"], env=env,
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.split()
            return found[0].decode() if found else None

        win = wait_for(window, 30, "the window")

        def key(*words):
            subprocess.run(["xdotool"] + list(words), env=env, check=True, stderr=subprocess.DEVNULL)

        # The intro pictures give way to a key each (one ends a picture's
        # fade, the next the picture); the program names the main menu's
        # highlighted entry on its output once the menu is up.
        def main_menu_up():
            if game.poll() is not None:
                raise RuntimeError("the program ended with status %d" % game.returncode)
            with open(os.path.join(work, "log")) as output:
                if "New Game\n" in output.read():
                    return True
            key("key", "--window", win, "space")
            return False

        wait_for(main_menu_up, 60, "the main menu")
        # The main menu takes "n" for a new game; then a few steps forward
        # and a turn.
        key("key", "--window", win, "n")
        wait_for(lambda: looks_rendered(area_colours(shot(env), 0, 320)), 30, "a rendered view")
        for keys in (["Up"], ["Left"], ["Up"]):
            key("keydown", "--window", win, *keys)
            time.sleep(0.7)
            key("keyup", "--window", win, *keys)
        if game.poll() is not None:
            raise RuntimeError("the program ended with status %d" % game.returncode)
        rows = shot(env)
        if args.shot:
            x_display_shot.write_png(args.shot, rows)

        view = area_colours(rows, 0, 320)
        hud = area_colours(rows, 320, 480)
        print("view: %d colours, the commonest on %d of %d pixels" %
              (len(view), view.most_common(1)[0][1], sum(view.values())))
        print("HUD area: %d colours" % len(hud))
        failures = []
        if not looks_rendered(view):
            failures.append("the view is blank or nearly one colour")
        if len(area_colours(rows, 0, 480)) < 12:
            failures.append("the screen is blank or nearly one colour")
        # The view stops where the HUD area begins: the lowest view row and
        # the first HUD row do not continue each other.
        if rows[319] == rows[320]:
            failures.append("the view runs into the HUD area")
        if args.expect_hud and len(hud) < 4:
            failures.append("the HUD area is not drawn")
        for failure in failures:
            print("FAILED: " + failure)
        return 1 if failures else 0
    except (RuntimeError, subprocess.CalledProcessError) as error:
        log.seek(0)
        print("FAILED: %s\n--- log ---\n%s" % (error, log.read()[-4000:]))
        return 1
    finally:
        for process in (game, server):
            if process and process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        log.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

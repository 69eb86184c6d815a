#!/usr/bin/env python3
"""The network game driver (tools/network_driver.cpp) on one machine alone,
where no network is needed: its input comes through the game's input side,
its hashes are the world trace's, it goes through a level change and ends
cleanly at the script's end, at the world's end of the game and on SIGTERM.

  driver_test.py CASE --driver PATH --trace PATH --builder PATH
Cases: same_as_trace, level_change, signal, refusals.
"""
import argparse
import os
import re
import signal
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from game_lines import hash_lines, event_lines  # noqa: E402
from netns_lab import run_case, wait_for  # noqa: E402

ARGS = None


def scenario(directory):
    subprocess.run([ARGS.builder, directory], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def write(path, text):
    with open(path, "w") as f:
        f.write(text)
    return path


def run(words, cwd):
    result = subprocess.run(words, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=120)
    return result.returncode, result.stdout, result.stderr


WALK = "20 forward\n10 turn_left fire\n15 yaw+8 sidestep_right\n5 0x00004000\n10\n"


def case_same_as_trace(work):
    """Played alone with the trace's set-up, the driver's game is the trace's
    game tick by tick: the words read through the input side are the
    script's, each tick's flags the word of that tick."""
    scenario(work)
    script = write(os.path.join(work, "walk.txt"), WALK)
    code, trace, _ = run([ARGS.trace, os.path.join(work, "Map"), "0", script], work)
    assert code == 0
    code, driven, errors = run([ARGS.driver, "--alone", "--name", "Player 0", "--time-limit", "0", "--flags",
                                os.path.join(work, "Map"), "0", script], work)
    assert code == 0, errors
    assert [words[:2] for words in hash_lines(driven)] == [tuple(line.split()) for line in trace.splitlines()], driven
    flags = [words[2] for words in (line.split() for line in driven.splitlines())
             if len(words) == 3 and words[1] != "-"]
    assert len(flags) == 60, driven
    assert flags[0] == "00008000" and flags[19] == "00008000" and flags[20] != "00008000", flags
    assert flags[45:50] == ["00004000"] * 5 and flags[50:] == ["00000000"] * 10, flags
    assert event_lines(driven)[-1] == (60, "ended"), driven
    # Standard output holds the driver's lines alone.
    assert all(re.match(r"^\d+ ([0-9a-f]{16}( [0-9a-f]{8})*|- .+)$", line) for line in driven.splitlines()), driven


def case_level_change(work):
    """The exit pair's first level takes the player standing still to the
    second, whose exit ends the game: the game ends there, before the
    script does."""
    scenario(work)
    script = write(os.path.join(work, "idle.txt"), "400\n")
    code, driven, errors = run([ARGS.driver, "--alone", os.path.join(work, "Exit Pair"), "0", script], work)
    assert code == 0, errors
    events = event_lines(driven)
    assert (16, "level 1 is next") in events and (16, "level 1 entered") in events, events
    ticks = hash_lines(driven)
    won = [tick for tick, what in events if what == "the game is won"]
    assert won and won[0] == int(ticks[-1][0]), events
    assert events[-1] == (won[0], "ended"), events


def case_signal(work):
    """SIGTERM ends the game between two ticks, cleanly."""
    scenario(work)
    script = write(os.path.join(work, "long.txt"), "100000 forward turn_left\n")
    driver = subprocess.Popen([ARGS.driver, "--alone", os.path.join(work, "Map"), "0", script], cwd=work,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    lines = []
    wait_for(lambda: lines.append(driver.stdout.readline()) or len(lines) > 20, 60, "twenty ticks")
    driver.send_signal(signal.SIGTERM)
    rest, _ = driver.communicate(timeout=60)
    assert driver.returncode == 0, driver.returncode
    events = event_lines("".join(lines) + rest)
    last_tick = int(hash_lines("".join(lines) + rest)[-1][0])
    assert events[-1] == (last_tick, "ended on a signal"), events
    assert last_tick < 100000


def case_refusals(work):
    """Wrong commands and files are refused with a reason, before anything
    is played."""
    scenario(work)
    script = write(os.path.join(work, "walk.txt"), WALK)
    bad_script = write(os.path.join(work, "bad.txt"), "20 flying\n")
    cases = [
        ([script], 2, "a mode is needed"),
        (["--alone", "--color", "8", os.path.join(work, "Map"), "0", script], 2, "--color takes 0 to 7"),
        (["--alone", "--name", "x" * 33, os.path.join(work, "Map"), "0", script], 2, "1 to 32 characters"),
        (["--alone", os.path.join(work, "Map"), "0"], 2, "a map file, a level and a script"),
        (["--alone", os.path.join(work, "Map"), "0", bad_script], 1, "bad.txt"),
        (["--alone", os.path.join(work, "Map"), "0", os.path.join(work, "missing.txt")], 1, "cannot read the script"),
        (["--alone", os.path.join(work, "Sounds"), "0", script], 1, "is no map file"),
        (["--alone", os.path.join(work, "Map"), "40", script], 1, "could not be played"),
        (["--alone", "--protocol", "mesh", os.path.join(work, "Map"), "0", script], 2, "--protocol takes star or ring"),
    ]
    for words, expected, reason in cases:
        code, driven, errors = run([ARGS.driver] + words, work)
        assert code == expected, (words, code, errors)
        assert reason in errors, (words, errors)
        assert not hash_lines(driven), (words, driven)


CASES = {name[5:]: f for name, f in globals().items() if name.startswith("case_")}


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--driver", required=True)
    parser.add_argument("--trace", required=True)
    parser.add_argument("--builder", required=True)
    ARGS = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="driver-") as work:
        return run_case(lambda: CASES[ARGS.case](work))


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Finding a gatherer by service location end to end: drivers
(tools/network_driver.cpp) on the machines of a lab (netns_lab.py), the
joiner's FIND broadcast to the bridge's broadcast address and answered by
every gatherer there, the joiner joining only the one it names.

  find_test.py CASE --driver PATH --builder PATH
Cases:
  named_gatherer   two gatherers announce themselves; a joiner that names the
                   second finds and joins it, and the two play the same game
  nobody_named     a joiner that names no gatherer of the network gives up
                   after its wait, and the gatherer there is joined by nobody
"""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import netns_lab  # noqa: E402
from game_lines import event_lines, hash_lines  # noqa: E402
from netns_lab import Lab, wait_for  # noqa: E402

ARGS = None
GAME_PORT = 4226
WAIT = 40
TICKS = 60


def give_broadcast_addresses(lab):
    """Each machine's address again with its subnet's broadcast address,
    which service location sends its broadcasts to."""
    for machine in lab.machines:
        for words in (["addr", "del", machine.address + "/24", "dev", "eth0"],
                      ["addr", "add", machine.address + "/24", "brd", "+", "dev", "eth0"]):
            subprocess.run(["ip", "-n", machine.namespace] + words, check=True, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE)
    for machine in lab.machines:
        shown = subprocess.run(["ip", "-n", machine.namespace, "addr", "show", "eth0"], check=True,
                               stdout=subprocess.PIPE, text=True).stdout
        assert "brd %s.255" % netns_lab.SUBNET in shown, shown


def build_scenario(work):
    subprocess.run([ARGS.builder, os.path.join(work, "scenario")], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def script_path(work):
    path = os.path.join(work, "script.txt")
    with open(path, "w") as f:
        for p in range(2):
            f.write("player %d\n%d forward\n%d turn_left\n6 fire\n" % (p, 10 + 5 * p, 8 + p))
    return path


def driver_words(work, index, mode, wait=WAIT):
    return [ARGS.driver] + mode + ["--flags", "--ticks", str(TICKS), "--wait", str(wait), "--name",
                                   "Machine %d" % index, "--color", str(index), os.path.join(work, "scenario", "Map"),
                                   "2", script_path(work)]


def start(lab, work, index, mode, wait=WAIT):
    home = os.path.join(work, "machine%d" % index)
    os.makedirs(home, exist_ok=True)
    return lab.start(index, driver_words(work, index, mode, wait), name="driver%d" % index, cwd=home)


def start_gatherer(lab, work, index, name):
    gatherer = start(lab, work, index, ["--gather", "2", "--announce", name])
    wait_for(lambda: lab.listening(index, GAME_PORT) or not gatherer.running(), WAIT, "the gatherer to listen")
    assert gatherer.running(), "gatherer %s ended at once: %s" % (name, gatherer.errors()[-2000:])
    return gatherer


def report(drivers):
    parts = []
    for index, driver in drivers.items():
        parts.append("--- machine %d: out %s" % (index, driver.output().splitlines()[-3:]))
        parts.append("    errors: %s" % [line for line in driver.errors().splitlines()
                                         if "network_driver" in line or "rror" in line][-8:])
    return "\n".join(parts)


def named_gatherer():
    with Lab(3) as lab, tempfile.TemporaryDirectory(prefix="find-") as work:
        give_broadcast_addresses(lab)
        build_scenario(work)
        drivers = {0: start_gatherer(lab, work, 0, "Virive"), 1: start_gatherer(lab, work, 1, "Second")}
        drivers[2] = start(lab, work, 2, ["--find", "Second"])
        for index in (1, 2):
            code = drivers[index].wait(WAIT + 60)
            assert code == 0, report(drivers) + "\nmachine %d ended with %s" % (index, code)
        found = 'found the gatherer "Second" at %s' % lab.machines[1].address
        assert found in drivers[2].errors(), report(drivers)
        ticks = {index: hash_lines(drivers[index].output()) for index in (1, 2)}
        assert len(ticks[1]) == TICKS + 1, report(drivers)
        assert ticks[1] == ticks[2], report(drivers) + "\nthe joiner and the gatherer it named differ"
        for index in (1, 2):
            assert event_lines(drivers[index].output())[-1][1] == "ended", report(drivers)
        # The other gatherer is still waiting for its second player.
        assert drivers[0].running(), report(drivers)
        assert not hash_lines(drivers[0].output()), report(drivers)


def nobody_named():
    with Lab(2) as lab, tempfile.TemporaryDirectory(prefix="find-") as work:
        give_broadcast_addresses(lab)
        build_scenario(work)
        drivers = {0: start_gatherer(lab, work, 0, "Virive")}
        # Past the first FIND, sent five seconds after the joiner starts.
        drivers[1] = start(lab, work, 1, ["--find", "Nobody"], wait=9)
        code = drivers[1].wait(60)
        assert code == 1, report(drivers) + "\nthe joiner ended with %s" % code
        assert 'no gatherer named "Nobody" found in time' in drivers[1].errors(), report(drivers)
        assert not hash_lines(drivers[1].output()), report(drivers)
        assert drivers[0].running() and not hash_lines(drivers[0].output()), report(drivers)


CASES = {
    "named_gatherer": named_gatherer,
    "nobody_named": nobody_named,
}


def main():
    global ARGS
    ARGS = netns_lab.case_arguments(CASES)
    return netns_lab.run_lab_case(CASES[ARGS.case])


if __name__ == "__main__":
    sys.exit(main())

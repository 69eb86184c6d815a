#!/usr/bin/env python3
"""Network games end to end: one driver (tools/network_driver.cpp) per
machine of a lab (netns_lab.py), over real TCP and UDP on the game port.
Every machine prints every player's flags and the world hash after every
tick; every machine that plays on must print the same lines.

  game_test.py CASE --driver PATH --builder PATH [--parts]
Cases, each over the ring protocol (the plain names) and over the star
protocol, what default preferences play (the same names with "star_" in front;
the ring's "ring_N" are "star_N"):
  ring_2, ring_4, ring_8                   2, 4, 8 machines
  ring_2_loss, ring_4_loss, ring_8_loss    the same, each machine losing 10 %
                                           of the UDP it receives
  stopped_joiner                           a joiner stopped (SIGSTOP) in a game
                                           of four is gone on all the others
                                           from the same tick on
  cut_off_joiner                           the same with a joiner's link down
  level_change                             the players of three machines taken
                                           through the exit pair's two levels
  join_nobody                              a joiner whom nobody gathers gives up
  gather_nobody                            a gatherer whom nobody joins gives up
and for one protocol each:
  stopped_gatherer                         ring: the gatherer stopped: the
                                           ring's server is handed on, the game
                                           goes on
  star_stopped_gatherer                    star: the gatherer (the hub)
                                           stopped: every joiner goes on alone,
                                           every other player gone
"""
import os
import signal
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import netns_lab  # noqa: E402
from game_lines import event_lines, hash_lines  # noqa: E402
from netns_lab import Lab, wait_for  # noqa: E402

ARGS = None
GAME_PORT = 4226
# Seconds of waiting allowed for the machines to gather and for each tick.
WAIT = 40


def script_text():
    """Every player walks and turns its own way for a few seconds."""
    lines = []
    for p in range(8):
        lines += ["player %d" % p, "%d forward" % (5 + 3 * p), "%d turn_left" % (4 + p), "12 yaw+%d" % (p + 1),
                  "3 fire", "%d sidestep_right forward" % (10 + 2 * p), "6 turn_right", "4 0x%08x" % (1 << (p + 8))]
    return "\n".join(lines) + "\n"


class Game:
    """One game: the gatherer on machine 0, a joiner on every other."""

    def __init__(self, lab, work, map_name, level, ticks, protocol):
        self.lab = lab
        self.protocol = protocol
        self.work = work
        self.map_path = os.path.join(work, "scenario", map_name)
        self.level = level
        self.ticks = ticks
        self.script = os.path.join(work, "script.txt")
        with open(self.script, "w") as f:
            f.write(script_text())
        self.drivers = []

    def command(self, index, mode):
        return [ARGS.driver] + mode + (["--parts"] if ARGS.parts else []) + ["--protocol", self.protocol] + [
            "--flags", "--ticks", str(self.ticks), "--wait", str(WAIT), "--name", "Machine %d" % index,
            "--color", str(index), "--team", str(index), self.map_path, str(self.level), self.script]

    def start(self):
        count = self.lab.count
        for index in range(count):
            home = os.path.join(self.work, "machine%d" % index)
            os.makedirs(home, exist_ok=True)
            mode = ["--gather", str(count)] if index == 0 else ["--join", self.lab.machines[0].address]
            self.drivers.append(self.lab.start(index, self.command(index, mode), name="driver%d" % index, cwd=home))
            if index == 0:
                gatherer = self.drivers[0]
                wait_for(lambda: self.lab.listening(0, GAME_PORT) or not gatherer.running(), WAIT,
                         "the gatherer to listen")
                assert gatherer.running(), self.report("the gatherer ended before gathering")

    def wait_for_tick(self, index, tick):
        driver = self.drivers[index]
        wait_for(lambda: any(int(words[0]) >= tick for words in hash_lines(driver.output())) or not driver.running(),
                 WAIT + 30, "machine %d to reach tick %d" % (index, tick))
        assert driver.running(), self.report("machine %d ended before tick %d" % (index, tick))

    def finish(self, indexes, seconds=WAIT + 60):
        """Waits for the machines' drivers to end; their exit codes."""
        codes = {}
        for index in indexes:
            codes[index] = self.drivers[index].wait(seconds)
        return codes

    def local_index(self, index):
        """The machine's player index in the game, from its first event."""
        for _, what in event_lines(self.drivers[index].output()):
            if what.startswith("players "):
                return int(what.split("local player ")[1])
        raise AssertionError(self.report("machine %d told no local player" % index))

    def report(self, why):
        parts = [why]
        for index, driver in enumerate(self.drivers):
            output = driver.output().splitlines()
            errors = driver.errors().splitlines()
            parts.append("--- machine %d: %d lines out, last: %s" % (index, len(output), output[-3:]))
            parts.append("    errors: %s" % [line for line in errors if "network_driver" in line or "rror" in line][-8:])
        return "\n".join(parts)


def tick_lines(output):
    return {int(words[0]): words[1:] for words in hash_lines(output)}


def check_same_game(game, players, survivors, whole=True, others_before=None):
    """Every survivor printed the same line for every tick from 0 to the
    game's end; the others' lines agree with theirs as far as they go (up
    to the tick others_before, when given)."""
    outputs = {index: game.drivers[index].output() for index in range(game.lab.count)}
    reference = tick_lines(outputs[survivors[0]])
    last = max(reference) if reference else -1
    if whole:
        assert sorted(reference) == list(range(last + 1)), game.report("machine %d missed ticks" % survivors[0])
        assert last == game.ticks, game.report("the game ended at tick %d, not %d" % (last, game.ticks))
    for index in range(game.lab.count):
        lines = tick_lines(outputs[index])
        if index in survivors:
            assert sorted(lines) == sorted(reference), game.report("machine %d ran other ticks" % index)
        # A machine cut off goes on alone once it has declared the others
        # gone: its own game from then on.
        own_cut = min([tick for tick, words in lines.items() if "ffffffff" in words[1:]] + [len(lines) + 1])
        for tick, words in lines.items():
            if index not in survivors and (tick not in reference or tick >= own_cut or
                                           (others_before is not None and tick >= others_before)):
                continue
            assert words == reference[tick], game.report(
                "machine %d differs from machine %d at tick %d: %s against %s" %
                (index, survivors[0], tick, words, reference[tick]))
    for tick, words in reference.items():
        # The start (tick 0) has no flags.
        expected = 1 + (players if tick > 0 else 0)
        assert len(words) == expected, game.report("tick %d's line holds %d players' flags" % (tick, len(words) - 1))
    return reference


def check_clean_end(game, survivors, codes):
    for index in survivors:
        assert codes[index] == 0, game.report("machine %d ended with %s" % (index, codes[index]))
        events = [what for _, what in event_lines(game.drivers[index].output())]
        assert "the protocol stopped cleanly" in events, game.report("machine %d's protocol did not stop" % index)
        assert events[-1] == "ended", game.report("machine %d did not end" % index)


def plain_game(machines, loss, protocol):
    with Lab(machines) as lab, tempfile.TemporaryDirectory(prefix="game-") as work:
        build_scenario(work)
        if loss:
            for index in range(machines):
                lab.set_loss(index, loss)
        game = Game(lab, work, "Map", 2, 150, protocol)
        game.start()
        codes = game.finish(range(machines))
        survivors = list(range(machines))
        check_clean_end(game, survivors, codes)
        reference = check_same_game(game, machines, survivors)
        # Every machine is a player of its own, and the script moved them.
        assert sorted(game.local_index(i) for i in range(machines)) == list(range(machines)), game.report("indexes")
        moved = set(tuple(words[1:]) for words in reference.values())
        assert len(moved) > 5, game.report("the players' flags hardly changed")
        assert not any(what.endswith(" gone") for _, what in event_lines(game.drivers[0].output())), \
            game.report("a player was declared gone")


def gone_game(machines, gone_machine, take_away, protocol):
    with Lab(machines) as lab, tempfile.TemporaryDirectory(prefix="game-") as work:
        build_scenario(work)
        game = Game(lab, work, "Map", 2, 240, protocol)
        game.start()
        watcher = 1 if gone_machine == 0 else 0
        game.wait_for_tick(watcher, 60)
        gone_player = game.local_index(gone_machine)
        take_away(game, gone_machine)
        survivors = [i for i in range(machines) if i != gone_machine]
        codes = game.finish(survivors)
        check_clean_end(game, survivors, codes)
        gone_at = set()
        for index in survivors:
            told = [tick for tick, what in event_lines(game.drivers[index].output())
                    if what == "player %d gone" % gone_player]
            assert len(told) == 1, game.report("machine %d told player %d gone %d times" % (index, gone_player,
                                                                                          len(told)))
            gone_at.add(told[0])
        assert len(gone_at) == 1, game.report("the player is gone from ticks %s" % sorted(gone_at))
        tick = gone_at.pop()
        assert tick > 60, game.report("gone at tick %d" % tick)
        reference = check_same_game(game, machines, survivors, others_before=tick)
        # From that tick on the gone player's flags are the net-dead word on
        # every machine, and nobody else is gone.
        for t, words in reference.items():
            flags = words[1:]
            if t == 0:
                continue
            assert (flags[gone_player] == "ffffffff") == (t >= tick), game.report("tick %d: %s" % (t, flags))
            assert all(f != "ffffffff" for i, f in enumerate(flags) if i != gone_player), game.report(
                "tick %d: %s" % (t, flags))
        return game


def hub_gone_game(machines):
    """The star's hub runs on the gatherer's machine, and nobody takes it
    over: once the gatherer is stopped (SIGSTOP), every joiner gives up on
    the hub and goes on alone, every other player gone from one tick on (the
    first the hub never relayed to it).  Up to the first such tick of any
    joiner all of them played the same game, and each plays to the end."""
    with Lab(machines) as lab, tempfile.TemporaryDirectory(prefix="game-") as work:
        build_scenario(work)
        game = Game(lab, work, "Map", 2, 300, "star")
        game.start()
        game.wait_for_tick(1, 60)
        stop_machine(game, 0)
        joiners = list(range(1, machines))
        codes = game.finish(joiners)
        check_clean_end(game, joiners, codes)
        alone_from = {}
        for index in joiners:
            local = game.local_index(index)
            gone = {}
            for tick, what in event_lines(game.drivers[index].output()):
                if what.startswith("player ") and what.endswith(" gone"):
                    player = int(what.split()[1])
                    assert player not in gone, game.report("machine %d told player %d gone twice" % (index, player))
                    gone[player] = tick
            assert sorted(gone) == [p for p in range(machines) if p != local], game.report(
                "machine %d (player %d) told %s gone" % (index, local, sorted(gone)))
            assert len(set(gone.values())) == 1, game.report("machine %d: others gone at %s" % (index, gone))
            alone_from[index] = gone[min(gone)]
            assert alone_from[index] > 60, game.report("machine %d alone from tick %d" % (index, alone_from[index]))
            lines = tick_lines(game.drivers[index].output())
            assert sorted(lines) == list(range(game.ticks + 1)), game.report("machine %d missed ticks" % index)
            for tick, words in lines.items():
                if tick == 0:
                    continue
                flags = words[1:]
                for player, word in enumerate(flags):
                    dead = player != local and tick >= alone_from[index]
                    assert (word == "ffffffff") == dead, game.report(
                        "machine %d, tick %d, player %d: %s" % (index, tick, player, word))
        check_same_game(game, machines, [joiners[0]], others_before=min(alone_from.values()))


def stop_machine(game, index):
    game.drivers[index].signal(signal.SIGSTOP)


def cut_off_machine(game, index):
    game.lab.cut_off(index)


def level_change_game(machines, protocol):
    with Lab(machines) as lab, tempfile.TemporaryDirectory(prefix="game-") as work:
        build_scenario(work)
        game = Game(lab, work, "Exit Pair", 0, 600, protocol)
        game.start()
        codes = game.finish(range(machines))
        survivors = list(range(machines))
        for index in survivors:
            assert codes[index] == 0, game.report("machine %d ended with %s" % (index, codes[index]))
        reference = check_same_game(game, machines, survivors, whole=False)
        assert sorted(reference) == list(range(max(reference) + 1)), game.report("ticks missed")
        events = {index: event_lines(game.drivers[index].output()) for index in survivors}
        changes = [(t, what) for t, what in events[0] if what.startswith("level ")]
        assert [what for _, what in changes] == ["level 1 is next", "level 1 entered"], game.report(str(changes))
        for index in survivors:
            mine = [(t, what) for t, what in events[index] if what.startswith("level ") or what == "the game is won"]
            assert mine == changes + [(max(reference), "the game is won")], game.report(
                "machine %d: %s" % (index, mine))
            assert events[index][-1] == (max(reference), "ended"), game.report("machine %d did not end" % index)


def join_nobody(protocol):
    """A joiner whom nobody gathers gives up after its wait, with the reason,
    and leaves the network."""
    with Lab(2) as lab, tempfile.TemporaryDirectory(prefix="game-") as work:
        build_scenario(work)
        game = Game(lab, work, "Map", 2, 30, protocol)
        home = os.path.join(work, "machine1")
        os.makedirs(home)
        words = game.command(1, ["--join", lab.machines[0].address])
        words[words.index("--wait") + 1] = "3"
        joiner = lab.start(1, words, name="joiner", cwd=home)
        code = joiner.wait(60)
        assert code == 1, "the joiner ended with %s: %s" % (code, joiner.errors()[-2000:])
        assert "no news from the gatherer at %s" % lab.machines[0].address in joiner.errors(), joiner.errors()
        assert not hash_lines(joiner.output()), joiner.output()


def gather_nobody(protocol):
    """A gatherer whom nobody joins gives up after its wait, with the reason,
    and leaves the network."""
    with Lab(2) as lab, tempfile.TemporaryDirectory(prefix="game-") as work:
        build_scenario(work)
        game = Game(lab, work, "Map", 2, 30, protocol)
        home = os.path.join(work, "machine0")
        os.makedirs(home)
        words = game.command(0, ["--gather", "2"])
        words[words.index("--wait") + 1] = "3"
        gatherer = lab.start(0, words, name="gatherer", cwd=home)
        wait_for(lambda: lab.listening(0, GAME_PORT) or not gatherer.running(), WAIT, "the gatherer to listen")
        code = gatherer.wait(60)
        assert code == 1, "the gatherer ended with %s: %s" % (code, gatherer.errors()[-2000:])
        assert "1 of 2 players gathered in time" in gatherer.errors(), gatherer.errors()
        assert not hash_lines(gatherer.output()), gatherer.output()
        assert not lab.listening(0, GAME_PORT)


def build_scenario(work):
    import subprocess
    subprocess.run([ARGS.builder, os.path.join(work, "scenario")], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def ring_and_star(name, case):
    """The case over each protocol: the ring under its plain name, the star
    with "star_" in front (ring_N becomes star_N)."""
    star_name = name.replace("ring_", "star_", 1) if name.startswith("ring_") else "star_" + name
    return {name: lambda: case("ring"), star_name: lambda: case("star")}


CASES = {}
for _name, _case in [
        ("ring_2", lambda p: plain_game(2, 0, p)),
        ("ring_4", lambda p: plain_game(4, 0, p)),
        ("ring_8", lambda p: plain_game(8, 0, p)),
        ("ring_2_loss", lambda p: plain_game(2, 10, p)),
        ("ring_4_loss", lambda p: plain_game(4, 10, p)),
        ("ring_8_loss", lambda p: plain_game(8, 10, p)),
        ("stopped_joiner", lambda p: gone_game(4, 2, stop_machine, p)),
        ("cut_off_joiner", lambda p: gone_game(4, 3, cut_off_machine, p)),
        ("level_change", lambda p: level_change_game(3, p)),
        ("join_nobody", join_nobody),
        ("gather_nobody", gather_nobody)]:
    CASES.update(ring_and_star(_name, _case))
CASES["stopped_gatherer"] = lambda: gone_game(4, 0, stop_machine, "ring")
CASES["star_stopped_gatherer"] = lambda: hub_gone_game(4)


def main():
    global ARGS
    ARGS = netns_lab.case_arguments(CASES, lambda parser: parser.add_argument(
        "--parts", action="store_true", help="the drivers print the world's parts' hashes too"))
    return netns_lab.run_lab_case(CASES[ARGS.case], need_loss=True)


if __name__ == "__main__":
    sys.exit(main())

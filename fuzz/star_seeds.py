#!/usr/bin/env python3
"""Writes the committed inputs of the star's fuzz targets, star_hub_datagrams
and star_spoke_datagrams, from well-formed datagrams (and a few hostile ones)
packed by the tests' independent encoder, tests/network/star_struct.py:

  fuzz/star_seeds.py [DIRECTORY]

writes DIRECTORY/star_hub_datagrams/* and DIRECTORY/star_spoke_datagrams/*
(DIRECTORY is fuzz/corpus by default).  The input layout of each target is
told at the top of its source; in short: one header byte, then records of a
selector byte, a big-endian 16-bit length and the datagram.
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "network"))
from star_struct import pack_hsg1, pack_shg1, pack_shid  # noqa: E402

PLAYERS = 8
PREGAME = 90
START = 0
FIRST = START - PREGAME
# Steps after a record: the selector's bits 4-5.
STEPS = {0: 0x00, 1: 0x10, 5: 0x20, 45: 0x30}
LOSS = 0x40


def record(selector, datagram):
    return bytes([selector]) + struct.pack(">H", len(datagram)) + datagram


def flags_of(player, first, count):
    """Flags a puppet plays: distinct per player and tick."""
    return [(player + 1) << 24 | ((first + i) & 0xFFFFFF) for i in range(count)]


# ---- Datagrams fed to the hub ----

def hub_from(player, datagram, steps=0, other_port=False, loss=False):
    return record(player | (0x08 if other_port else 0) | STEPS[steps] | (LOSS if loss else 0), datagram)


def hub_from_stranger(datagram, steps=0, loss=False):
    return record(0x80 | STEPS[steps] | (LOSS if loss else 0), datagram)


def puppets_playing(puppets, rounds, per_round=5, silent_after=None):
    """Every puppet identifies, then sends its flags a few ticks at a time,
    acknowledging one round behind; silent_after: puppet -> the round from
    which it says nothing."""
    silent_after = silent_after or {}
    records = [hub_from(p, pack_shid(p)) for p in puppets]
    for r in range(rounds):
        first = FIRST + per_round * r
        ack = FIRST + per_round * max(r - 1, 0)
        speaking = [p for p in puppets if r < silent_after.get(p, rounds)]
        for i, p in enumerate(speaking):
            steps = per_round if i == len(speaking) - 1 else 0
            records.append(hub_from(p, pack_shg1(ack, (), first, flags_of(p, first, per_round)), steps))
        if not speaking:
            records.append(hub_from_stranger(b"", per_round))
    return records


def hub_seeds():
    all_puppets = list(range(1, PLAYERS))
    seeds = {}
    # Header: bit i - 1 plays player i honestly; bit 7 the short limits.
    seeds["puppets-identify-and-play"] = bytes([0x00]) + b"".join(puppets_playing(all_puppets, 30))
    seeds["honest-spokes-and-a-stranger"] = bytes([0x7F]) + b"".join(
        [hub_from_stranger(b"", 45), hub_from_stranger(pack_shid(3), 45),
         hub_from_stranger(pack_shg1(FIRST, (), FIRST, flags_of(3, FIRST, 15)), 45),
         hub_from_stranger(pack_shg1(FIRST + 200, ()), 45)])
    # Players 1, 3 and 5 honest, the others puppets that fall silent.
    seeds["puppets-fall-silent-short-limits"] = bytes([0x80 | 0x15]) + b"".join(
        puppets_playing([2, 4, 6, 7], 24, silent_after={2: 6, 4: 12, 6: 18}) + [hub_from_stranger(b"", 45)] * 3)
    seeds["honest-spokes-with-loss"] = bytes([0x80 | 0x7F]) + b"".join(
        [hub_from_stranger(b"", 45), hub_from_stranger(b"", 45, loss=True), hub_from_stranger(b"", 45),
         hub_from_stranger(b"", 5, loss=True), hub_from_stranger(b"", 45)])

    # Lossy chunks from a puppet: lengths under the fixed part, claiming more
    # than the datagram, the largest, one too large, and an unknown tag.
    chunk = bytes(range(256)) * 5
    lossy = [hub_from(1, pack_shid(1))]
    for words in (["SL:1:0xff:-:0"], ["SL:1:0xff:-:5"], ["SL:1:0xff:0102:6"], ["SL:1:0xfe:" + chunk.hex()],
                  ["SL:1:0xfe:" + (chunk + b"\x55" * 20).hex()], ["SL:1:0xfe:0102030405:900"],
                  ["SL:1:0x01:aa", "SL:1:0x02:bb"], ["X:5441:0102"], ["X:4e44:-:7"], ["SL:-1:0xffffffff:00"]):
        lossy.append(hub_from(1, pack_shg1(FIRST, words), 1))
    lossy.append(hub_from(1, pack_shg1(FIRST, ["SL:1:0xfe:" + chunk.hex()], FIRST, flags_of(1, FIRST, 15)), 5))
    seeds["lossy-chunks-of-every-length"] = bytes([0x7E]) + b"".join(lossy)

    # Acknowledgements and first ticks far off, flags sections not in whole
    # words, from a puppet (player 2) whose fellows play honestly.
    odd = [hub_from(2, pack_shid(2), 45)]
    for ack, first, count in ((0x7FFFFFFF, FIRST, 3), (-0x80000000, FIRST, 3), (FIRST, 0x7FFFFFF0, 15),
                              (FIRST, -0x80000000, 15), (FIRST, -0x7FFFFFFF, 1), (FIRST, FIRST - 1, 15),
                              (FIRST, FIRST + 14, 2), (FIRST, FIRST + 1000, 1), (FIRST - 1, FIRST, 15)):
        odd.append(hub_from(2, pack_shg1(ack, (), first, flags_of(2, first, count)), 1))
    whole = pack_shg1(FIRST, (), FIRST, flags_of(2, FIRST, 4))
    for cut in (1, 2, 3, 5):
        odd.append(hub_from(2, whole[:-cut], 1))
    odd.append(hub_from(2, whole + b"\x01", 1))
    seeds["acknowledgements-and-ticks-far-off"] = bytes([0x7D]) + b"".join(odd)

    # Identifications: indexes out of the table, another player's index,
    # another port, a stranger, twice, and cut short or too long.
    ids = []
    for index, source, port in ((-1, 1, False), (8, 1, False), (32767, 1, False), (0, 1, False), (3, 4, False),
                                (4, 4, True), (4, 4, False), (4, 4, False), (5, 5, True), (5, 5, False)):
        ids.append(hub_from(source, pack_shid(index), 1, other_port=port))
    ids.append(hub_from_stranger(pack_shid(6), 1))
    ids.append(hub_from(6, pack_shid(6)[:5], 1))
    ids.append(hub_from(6, pack_shid(6) + b"\x00", 1))
    ids.append(hub_from(6, pack_shid(6), 45))
    seeds["identifications"] = bytes([0x01]) + b"".join(ids)

    # Every prefix of a game packet and a magic of no kind.
    whole = pack_shg1(FIRST, ["SL:1:0x0f:0a0b0c"], FIRST, flags_of(7, FIRST, 2))
    cuts = [hub_from(7, pack_shid(7))] + [hub_from(7, whole[:n]) for n in range(len(whole))]
    cuts.append(hub_from(7, b"HSG1" + whole[4:], 1))
    seeds["game-packet-cut-short"] = bytes([0x3F]) + b"".join(cuts)
    return seeds


# ---- Datagrams fed to a spoke ----

def spoke_from(source, datagram, steps=0, loss=False):
    """source: 0 the hub's address, 1 its host on another port, 2 another
    player, 3 a stranger."""
    return record(source | STEPS[steps] | (LOSS if loss else 0), datagram)


def relayed_flags(fed, first, count, dead=None):
    """The hub's flags section for the fed spoke: tick by tick, player by
    player, the fed one left out; dead: player -> net-dead tick."""
    dead = dead or {}
    words = []
    for t in range(first, first + count):
        for p in range(PLAYERS):
            if p != fed and t < dead.get(p, t + 1):
                words.append((p + 1) << 24 | (t & 0xFFFFFF))
    return words


def hub_playing(fed, rounds, per_round=5, messages=lambda r: (), dead=None):
    """A hub that answers the fed spoke: acknowledging its flags one round
    behind, relaying everyone's flags a round at a time."""
    records = [spoke_from(3, b"", 45)]
    for r in range(1, rounds + 1):
        first = FIRST + per_round * (r - 1)
        ack = FIRST + per_round * r
        records.append(spoke_from(0, pack_hsg1(ack, list(messages(r)), first,
                                               relayed_flags(fed, first, per_round, dead)), per_round))
    return records


def spoke_seeds():
    seeds = {}
    # Header: bits 0-2 the fed player (1 + value % 7), bit 3 no hub, bit 4
    # the others honest, bit 7 the short limits.
    seeds["lone-spoke-answered"] = bytes([0x08]) + b"".join(hub_playing(1, 30))
    seeds["lone-spoke-timing-requests"] = bytes([0x0A]) + b"".join(
        hub_playing(3, 30, messages=lambda r: ["TA:3"] if r in (3, 4) else ["TA:-2"] if 8 <= r < 12
                    else ["TA:127"] if r == 20 else ["TA:-128"] if r == 21 else ()))
    seeds["lone-spoke-net-dead-players"] = bytes([0x0C]) + b"".join(
        hub_playing(5, 30, messages=lambda r: ["ND:2:-40", "ND:7:25"] if r >= 8 else (),
                    dead={2: -40, 7: 25}))
    chunk = bytes(range(256)) * 5
    seeds["lone-spoke-lossy-chunks"] = bytes([0x09]) + b"".join(
        hub_playing(2, 30, messages=lambda r: [
            "HL:1:0:" + chunk.hex(), "HL:1:3:" + (chunk + b"\x66" * 20).hex(), "HL:1:4:-:0", "HL:1:4:-:2",
            "HL:1:200:0102", "HL:2:5:0102:600", "X:534c:0102", "X:abcd:-"][r % 8:r % 8 + 1]))
    seeds["lone-spoke-net-dead-out-of-range"] = bytes([0x0D]) + b"".join(
        hub_playing(6, 30, messages=lambda r: ["ND:8:0", "ND:255:-90", "ND:6:-80", "ND:0:2147483647"][r % 4:r % 4 + 1]))

    odd = [spoke_from(3, b"", 45)]
    for ack, first, count in ((0x7FFFFFFF, None, 0), (-0x80000000, None, 0), (FIRST, 0x7FFFFFF0, 3),
                              (FIRST, -0x80000000, 3), (FIRST, FIRST + 3, 2), (FIRST, FIRST - 10, 20),
                              (FIRST + 5, FIRST, 40)):
        words = relayed_flags(4, first, count) if first is not None else ()
        odd.append(spoke_from(0, pack_hsg1(ack, (), first, words), 1))
    whole = pack_hsg1(FIRST, ["TA:1", "ND:3:-50", "HL:1:2:0a0b"], FIRST, relayed_flags(4, FIRST, 1))
    odd += [spoke_from(0, whole[:n]) for n in range(len(whole))]
    odd += [spoke_from(0, whole + b"\x01\x02", 1), spoke_from(0, b"SHG1" + whole[4:], 1)]
    odd += [spoke_from(s, pack_hsg1(FIRST, ["TA:5"], FIRST, relayed_flags(4, FIRST, 10)), 1) for s in (1, 2, 3)]
    seeds["lone-spoke-odd-packets"] = bytes([0x0B]) + b"".join(odd)

    # A hub runs: the input only adds to what the spoke hears from it.
    seeds["spoke-beside-a-hub"] = bytes([0x10]) + b"".join(
        [spoke_from(3, b"", 45)] * 3 + [spoke_from(0, pack_hsg1(FIRST, ["TA:4"]), 45),
                                        spoke_from(0, pack_hsg1(FIRST + 30, ["ND:2:10"], FIRST + 30,
                                                                relayed_flags(1, FIRST + 30, 2)), 45),
                                        spoke_from(1, pack_hsg1(FIRST, ["TA:-3"]), 45)])
    seeds["spoke-beside-a-hub-short-limits"] = bytes([0x80 | 0x10 | 0x04]) + b"".join(
        [spoke_from(3, b"", 45), spoke_from(0, b"", 45, loss=True), spoke_from(3, b"", 45),
         spoke_from(0, pack_hsg1(0x7FFFFFFF, ()), 45)])
    seeds["spoke-and-hub-alone"] = bytes([0x06]) + b"".join(
        [spoke_from(3, b"", 45)] * 4 + [spoke_from(0, pack_hsg1(FIRST, ["ND:0:-50"]), 45)])
    seeds["lone-spoke-gives-up"] = bytes([0x80 | 0x08]) + b"".join([spoke_from(3, b"", 45)] * 3)
    return seeds


def main():
    directory = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "corpus")
    for target, seeds in (("star_hub_datagrams", hub_seeds()), ("star_spoke_datagrams", spoke_seeds())):
        path = os.path.join(directory, target)
        os.makedirs(path, exist_ok=True)
        for name, data in sorted(seeds.items()):
            with open(os.path.join(path, name), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()

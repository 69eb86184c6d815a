#!/usr/bin/env python3
"""Writes the seeds of the gatherer's stream fuzz target: what a joiner sends
the gatherer in a few whole sessions, framed (magic 0xDEAD, type, 8 + body
length, body) and packed with struct from the field tables of the messages.

  gather_stream_seeds.py DIRECTORY
"""
import os
import struct
import sys

IDENTIFICATION = b"Corvane Veilpass V1"


def frame(kind, body):
    return struct.pack(">HHI", 0xDEAD, kind, 8 + len(body)) + body


def text(value):
    return value + b"\0"


def joiner_info(name, identification=IDENTIFICATION, colour=1, team=1):
    return frame(701, struct.pack(">H", 0) + text(name) + text(identification) + struct.pack(">hh", colour, team))


def capabilities(entries):
    return frame(703, b"".join(text(key) + struct.pack(">I", value) for key, value in sorted(entries.items())))


def player(identifier, name, colour=1, team=1, udp_port=5000):
    return (bytes(4) + bytes(2) + bytes(4) + struct.pack(">H", udp_port) + struct.pack(">hhB", identifier, 0, 0) +
            text(name) + struct.pack(">hhh", colour, team, colour) + bytes(10))


def accept_join(accepted, record):
    return frame(704, struct.pack(">B", 1 if accepted else 0) + record)


def chat(target_type, line):
    return frame(709, struct.pack(">hhh", 0, target_type, -1) + text(line))


def change_colors(colour, team):
    return frame(712, struct.pack(">hh", colour, team))


RING = {b"Gameworld": 1, b"Gatherable": 1, b"Ring": 1, b"Speex": 1}

SEEDS = {
    "seed-whole-session": joiner_info(b"Ilse") + capabilities(RING) + accept_join(True, player(1, b"Ilse")) +
    chat(3, b"hello all") + change_colors(4, 5) + change_colors(9, 5) + chat(0, b"not relayed"),
    "seed-other-identification": joiner_info(b"Ilse", b"Corvane Veilpass V0"),
    "seed-star-joiner": joiner_info(b"Ilse") + capabilities({b"Gatherable": 1, b"Star": 1}) + chat(3, b"hi"),
    "seed-wrong-identifier": joiner_info(b"Ilse") + capabilities(RING) + accept_join(True, player(5, b"Ilse")),
    "seed-hostile-record": joiner_info(b"Ilse") + capabilities(RING) + accept_join(True, player(1, b"Il\x07se", 8, -1)),
    "seed-declined": joiner_info(b"Ilse") + capabilities(RING) + accept_join(False, player(1, b"Ilse")),
    "seed-info-twice": joiner_info(b"Ilse") + capabilities(RING) + accept_join(True, player(1, b"Ilse")) +
    joiner_info(b"Again", colour=3) + capabilities(RING),
}


def main(directory):
    os.makedirs(directory, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(directory, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main(sys.argv[1])

#!/usr/bin/env python3
"""An encoder and decoder of the game's datagrams written with struct alone.

Reads one case a line from the file named by the first argument and prints one
answer a line:

  pack ring TAG SEQ PHASE SERVER TIME REQUIRED C0..C7 FLAG...   -> hex
  pack ack SEQ                                                  -> hex
  pack distribution TAG TYPE FIRST DATA                         -> hex
  pack audio RESERVED FLAGS SOUND                               -> hex
  unpack ring|ack|distribution|audio HEX                        -> the fields

DATA, SOUND and HEX are hexadecimal bytes, "-" for none. Anything that is not
what the layout says (an unused byte that is not zero, a length that differs
from what the fields give) stops the script with an error.
"""
import struct

from struct_cases import answer_cases

HEADER = struct.Struct(">hi2x")             # tag, sequence, two unused bytes
RING = struct.Struct(">BBih8h")             # phase, server, time, required, counts
DISTRIBUTION = struct.Struct(">hhh2x")      # type, first player, size, two unused bytes
AUDIO = struct.Struct(">II")                # reserved, flags


def hex_bytes(text):
    return b"" if text == "-" else bytes.fromhex(text)


def shown(data):
    return data.hex() if data else "-"


def pack(kind, fields):
    if kind == "ring":
        tag, seq, phase, server, time, required = (int(f) for f in fields[:6])
        counts = [int(f) for f in fields[6:14]]
        flags = [int(f) for f in fields[14:]]
        assert len(flags) == sum(c for c in counts if c > 0)
        return (HEADER.pack(tag, seq) + RING.pack(phase, server, time, required, *counts)
                + struct.pack(">%dI" % len(flags), *flags))
    if kind == "ack":
        return HEADER.pack(1, int(fields[0]))
    if kind == "distribution":
        tag, kind_, first = (int(f) for f in fields[:3])
        data = hex_bytes(fields[3])
        return HEADER.pack(tag, 0) + DISTRIBUTION.pack(kind_, first, len(data)) + data
    if kind == "audio":
        return AUDIO.pack(int(fields[0]), int(fields[1])) + hex_bytes(fields[2])
    raise ValueError(kind)


def unpack(kind, data):
    if kind == "ring":
        assert data[6:8] == b"\0\0"
        tag, seq = HEADER.unpack_from(data)
        phase, server, time, required, *counts = RING.unpack_from(data, HEADER.size)
        words = sum(c for c in counts if c > 0)
        assert len(data) == HEADER.size + RING.size + 4 * words
        flags = struct.unpack_from(">%dI" % words, data, HEADER.size + RING.size)
        return [tag, seq, phase, server, time, required, *counts, *flags]
    if kind == "ack":
        assert len(data) == HEADER.size and data[6:8] == b"\0\0"
        return list(HEADER.unpack(data))
    if kind == "distribution":
        assert data[6:8] == b"\0\0" and data[14:16] == b"\0\0"
        tag, seq = HEADER.unpack_from(data)
        kind_, first, size = DISTRIBUTION.unpack_from(data, HEADER.size)
        payload = data[HEADER.size + DISTRIBUTION.size:]
        assert len(payload) == size
        return [tag, seq, kind_, first, size, shown(payload)]
    if kind == "audio":
        reserved, flags = AUDIO.unpack_from(data)
        return [reserved, flags, shown(data[AUDIO.size:])]
    raise ValueError(kind)


def answer(words):
    if words[0] == "pack":
        return pack(words[1], words[2:]).hex()
    return " ".join(str(v) for v in unpack(words[1], hex_bytes(words[2])))


def main():
    answer_cases(answer)


if __name__ == "__main__":
    main()

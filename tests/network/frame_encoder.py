#!/usr/bin/env python3
"""An encoder of the message channel's frames, independent of the engine.

Arguments, each one frame or header, printed together as one hex line:
  frame TYPE HEXBODY        a whole frame: magic 0xDEAD, type, 8 + body length, body
  header MAGIC TYPE TOTAL   a bare header of the given fields
  int16 VALUE               a big-endian int16 body, as hex (for small messages)
Numbers are decimal or 0x-prefixed hex; "-" is an empty body.
"""
import struct
import sys


def number(text):
    return int(text, 0)


def main(words):
    out = b""
    i = 0
    while i < len(words):
        kind = words[i]
        if kind == "frame":
            body = b"" if words[i + 2] == "-" else bytes.fromhex(words[i + 2])
            out += struct.pack(">HHI", 0xDEAD, number(words[i + 1]), 8 + len(body)) + body
            i += 3
        elif kind == "header":
            out += struct.pack(">HHI", number(words[i + 1]), number(words[i + 2]), number(words[i + 3]))
            i += 4
        elif kind == "int16":
            out += struct.pack(">h", number(words[i + 1]))
            i += 2
        else:
            sys.exit("unknown word " + kind)
    print(out.hex())


if __name__ == "__main__":
    main(sys.argv[1:])

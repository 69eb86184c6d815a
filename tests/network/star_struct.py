#!/usr/bin/env python3
"""An encoder and decoder of the star's datagrams written with struct alone.

Reads one case a line from the file named by the first argument and prints one
answer a line:

  pack shg1 ACK MESSAGE* [/ FIRST FLAG*]       -> hex
  pack hsg1 ACK MESSAGE* [/ FIRST FLAG*]       -> hex
  pack shid INDEX                              -> hex
  unpack shg1|hsg1|shid HEX                    -> the fields, in the words pack takes

A MESSAGE is one word; "EM" ends every list and is written by pack itself:

  SL:TYPE:DESTINATIONS:DATA[:LENGTH]   lossy chunk from a spoke (length data + 6)
  HL:TYPE:SENDER:DATA[:LENGTH]         lossy chunk relayed by the hub (length data + 3)
  TA:ADJUSTMENT                        timing adjustment, one signed byte
  ND:PLAYER:TICK                       net-dead player and its net-dead tick
  X:TAG:DATA[:LENGTH]                  any other tag (four hex digits), with a length

DATA is hexadecimal bytes, "-" for none. LENGTH, when given, is written in
place of the true length (for hostile datagrams). DESTINATIONS is a decimal or
0x-prefixed bitmask. Ticks are signed 32-bit, flags unsigned 32-bit.

"/ FIRST FLAG*" is the flags section: the first tick and the flag words that
follow it, in datagram order (for the hub's packet, tick by tick and player by
player within a tick; the reader of this script knows which players are
present). Without "/" the section is absent.

Unpacking reads the message list the way its receiver does: a spoke's packet
knows "SL", a hub's packet "TA", "ND" and "HL"; any other tag is read as
X:TAG:DATA with its length. A datagram that does not follow the layout
(truncated, a length below a message's fixed part, a flags section that is
not whole words, bytes after an identification) answers "bad: WHY".

The functions pack_* and unpack_* may also be imported.
"""
import struct

from struct_cases import answer_cases

SHG1 = 0x53484731
SHID = 0x53484944
HSG1 = 0x48534731

EM = 0x454D
SL = 0x534C
HL = 0x484C
TA = 0x5441
ND = 0x4E44

MAGICS = {"shg1": SHG1, "hsg1": HSG1, "shid": SHID}
KNOWN_TAGS = {"shg1": (SL,), "hsg1": (TA, ND, HL)}

HEAD = struct.Struct(">Ii")        # magic, acknowledgement
IDENTIFICATION = struct.Struct(">Ih")  # magic, player index
TAG = struct.Struct(">H")
LENGTH = struct.Struct(">H")
SL_FIXED = struct.Struct(">hI")    # distribution type, destinations
HL_FIXED = struct.Struct(">hB")    # distribution type, sender
TA_BODY = struct.Struct(">b")
ND_BODY = struct.Struct(">BI")     # player, net-dead tick
TICK = struct.Struct(">i")
FLAG = struct.Struct(">I")


class Bad(Exception):
    pass


def hex_bytes(text):
    return b"" if text == "-" else bytes.fromhex(text)


def shown(data):
    return data.hex() if data else "-"


def signed32(value):
    value &= 0xFFFFFFFF
    return value - (1 << 32) if value & 0x80000000 else value


def pack_message(word):
    """One message word (as in the module text) as bytes."""
    parts = word.split(":")
    kind = parts[0]
    if kind in ("SL", "HL"):
        fixed = SL_FIXED if kind == "SL" else HL_FIXED
        data = hex_bytes(parts[3])
        length = int(parts[4], 0) if len(parts) > 4 else len(data) + fixed.size
        tag = SL if kind == "SL" else HL
        return (TAG.pack(tag) + LENGTH.pack(length) + fixed.pack(int(parts[1], 0), int(parts[2], 0))
                + data)
    if kind == "TA":
        return TAG.pack(TA) + TA_BODY.pack(int(parts[1]))
    if kind == "ND":
        return TAG.pack(ND) + ND_BODY.pack(int(parts[1]), int(parts[2]) & 0xFFFFFFFF)
    if kind == "X":
        data = hex_bytes(parts[2])
        length = int(parts[3], 0) if len(parts) > 3 else len(data)
        return TAG.pack(int(parts[1], 16)) + LENGTH.pack(length) + data
    raise ValueError(word)


def pack_flags_section(first, flags):
    return TICK.pack(first) + b"".join(FLAG.pack(f & 0xFFFFFFFF) for f in flags)


def pack_game(kind, ack, messages, first=None, flags=()):
    """A spoke's ("shg1") or hub's ("hsg1") game packet; first None: no flags section."""
    data = HEAD.pack(MAGICS[kind], ack) + b"".join(pack_message(m) for m in messages) + TAG.pack(EM)
    if first is not None:
        data += pack_flags_section(first, flags)
    return data


def pack_shg1(ack, messages=(), first=None, flags=()):
    return pack_game("shg1", ack, messages, first, flags)


def pack_hsg1(ack, messages=(), first=None, flags=()):
    return pack_game("hsg1", ack, messages, first, flags)


def pack_shid(index):
    return IDENTIFICATION.pack(SHID, index)


class Reader:
    def __init__(self, data):
        self.data = data
        self.at = 0

    def take(self, layout):
        if self.at + layout.size > len(self.data):
            raise Bad("truncated at %d" % self.at)
        values = layout.unpack_from(self.data, self.at)
        self.at += layout.size
        return values

    def bytes(self, count):
        if count < 0 or self.at + count > len(self.data):
            raise Bad("%d bytes at %d run past the end" % (count, self.at))
        chunk = self.data[self.at:self.at + count]
        self.at += count
        return chunk

    def remaining(self):
        return len(self.data) - self.at


def unpack_game(kind, data):
    """(ack, message words, first or None, flags) of a game packet; raises Bad."""
    reader = Reader(data)
    magic, ack = reader.take(HEAD)
    if magic != MAGICS[kind]:
        raise Bad("magic 0x%08x" % magic)
    known = KNOWN_TAGS[kind]
    messages = []
    while True:
        (tag,) = reader.take(TAG)
        if tag == EM:
            break
        if tag in known and tag in (SL, HL):
            fixed = SL_FIXED if tag == SL else HL_FIXED
            (length,) = reader.take(LENGTH)
            if length < fixed.size:
                raise Bad("length %d below %d" % (length, fixed.size))
            first_field, second_field = reader.take(fixed)
            chunk = reader.bytes(length - fixed.size)
            messages.append("%s:%d:%s:%s" % ("SL" if tag == SL else "HL", first_field,
                                             hex(second_field) if tag == SL else second_field,
                                             shown(chunk)))
        elif tag in known and tag == TA:
            messages.append("TA:%d" % reader.take(TA_BODY))
        elif tag in known and tag == ND:
            player, tick = reader.take(ND_BODY)
            messages.append("ND:%d:%d" % (player, signed32(tick)))
        else:
            (length,) = reader.take(LENGTH)
            messages.append("X:%04x:%s" % (tag, shown(reader.bytes(length))))
    if reader.remaining() == 0:
        return ack, messages, None, []
    (first,) = reader.take(TICK)
    if reader.remaining() % 4:
        raise Bad("flags section of %d bytes" % reader.remaining())
    flags = [reader.take(FLAG)[0] for _ in range(reader.remaining() // 4)]
    return ack, messages, first, flags


def unpack_shg1(data):
    return unpack_game("shg1", data)


def unpack_hsg1(data):
    return unpack_game("hsg1", data)


def unpack_shid(data):
    if len(data) != IDENTIFICATION.size:
        raise Bad("identification of %d bytes" % len(data))
    magic, index = IDENTIFICATION.unpack(data)
    if magic != SHID:
        raise Bad("magic 0x%08x" % magic)
    return index


def pack_words(kind, words):
    if kind == "shid":
        return pack_shid(int(words[0]))
    ack = int(words[0])
    rest = words[1:]
    first, flags = None, []
    if "/" in rest:
        cut = rest.index("/")
        first = int(rest[cut + 1])
        flags = [int(w, 0) for w in rest[cut + 2:]]
        rest = rest[:cut]
    return pack_game(kind, ack, rest, first, flags)


def unpack_words(kind, data):
    try:
        if kind == "shid":
            return str(unpack_shid(data))
        ack, messages, first, flags = unpack_game(kind, data)
    except Bad as why:
        return "bad: %s" % why
    words = [str(ack)] + messages
    if first is not None:
        words += ["/", str(first)] + [str(f) for f in flags]
    return " ".join(words)


def answer(words):
    if words[0] == "pack":
        return pack_words(words[1], words[2:]).hex()
    if words[0] == "unpack":
        return unpack_words(words[1], hex_bytes(words[2]))
    raise ValueError(words[0])


def main():
    answer_cases(answer)


if __name__ == "__main__":
    main()

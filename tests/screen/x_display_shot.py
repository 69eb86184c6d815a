"""Reads the XWD dumps of xwd (ZPixmap, 24 or 32 bits a pixel) into rows of
(red, green, blue), and writes them as PNG for a person to look at."""

import struct
import zlib

HEADER = ">25I"  # the 25 32-bit words of an XWD file header


def read_xwd(data):
    words = struct.unpack_from(HEADER, data, 0)
    header_size, version, pixmap_format, depth, width, height = words[0:6]
    byte_order, bits_per_pixel, bytes_per_line = words[7], words[11], words[12]
    red_mask, green_mask, blue_mask = words[14], words[15], words[16]
    ncolors = words[19]
    if version != 7 or pixmap_format != 2 or bits_per_pixel not in (24, 32):
        raise ValueError("not a 24- or 32-bit ZPixmap XWD dump")
    offset = header_size + 12 * ncolors
    if offset + bytes_per_line * height > len(data):
        raise ValueError("the XWD dump is cut short")
    step = bits_per_pixel // 8
    order = "<" if byte_order == 0 else ">"

    def shift(mask):
        return (mask & -mask).bit_length() - 1

    rs, gs, bs = shift(red_mask), shift(green_mask), shift(blue_mask)
    if step == 4 and order == "<" and (red_mask, green_mask, blue_mask) == (0xFF0000, 0xFF00, 0xFF):
        # The common layout (blue, green, red, pad): sliced, not unpacked
        # pixel by pixel, so that a test can take many shots.
        rows = []
        for y in range(height):
            line = data[offset + y * bytes_per_line: offset + y * bytes_per_line + 4 * width]
            rows.append(list(zip(line[2::4], line[1::4], line[0::4])))
        return rows
    rows = []
    for y in range(height):
        line = data[offset + y * bytes_per_line: offset + (y + 1) * bytes_per_line]
        row = []
        for x in range(width):
            raw = line[x * step: x * step + step]
            if step == 3:
                raw = raw + b"\0" if order == "<" else b"\0" + raw
            (pixel,) = struct.unpack(order + "I", raw)
            row.append(((pixel & red_mask) >> rs, (pixel & green_mask) >> gs, (pixel & blue_mask) >> bs))
        rows.append(row)
    return rows


def write_png(path, rows):
    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\0" + bytes(c for pixel in row for c in pixel) for row in rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(raw)))
        out.write(chunk(b"IEND", b""))

#!/usr/bin/env python3
"""Turns a screenshot that xwd wrote (a TrueColor window or root dump) into a PNG, so
that the smoke test's picture opens anywhere. Usage: xwd_to_png.py IN.xwd OUT.png"""
import struct
import sys
import zlib
from pathlib import Path

HEADER_FIELDS = 25


def shift_of(mask):
    shift = 0
    while mask and not mask & 1:
        mask >>= 1
        shift += 1
    return shift, mask


def convert(data):
    fields = struct.unpack(">%dI" % HEADER_FIELDS, data[: HEADER_FIELDS * 4])
    header_size, version = fields[0], fields[1]
    width, height = fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    masks = fields[14:17]
    colours = fields[19]
    if version != 7 or bits_per_pixel not in (24, 32):
        raise ValueError("only TrueColor dumps of 24 or 32 bits per pixel are read")
    start = header_size + colours * 12
    pixel_bytes = bits_per_pixel // 8
    order = "little" if byte_order == 0 else "big"
    channels = [shift_of(mask) for mask in masks]
    rows = bytearray()
    for y in range(height):
        rows.append(0)  # no filter
        line = data[start + y * bytes_per_line: start + y * bytes_per_line + width * pixel_bytes]
        for x in range(0, width * pixel_bytes, pixel_bytes):
            value = int.from_bytes(line[x: x + pixel_bytes], order)
            for shift, top in channels:
                rows.append(((value >> shift) & top) * 255 // top)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(bytes(rows), 6))
            + chunk(b"IEND", b""))


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    Path(sys.argv[2]).write_bytes(convert(Path(sys.argv[1]).read_bytes()))

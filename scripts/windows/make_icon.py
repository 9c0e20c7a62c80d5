#!/usr/bin/env python3
"""Draws resources/windows/convert_csv.ico: a green sheet with white grid lines and a
folded corner, at 16, 32 and 48 pixels. Run it again after changing the drawing."""
import struct
import sys
from pathlib import Path

GREEN = (0x21, 0x73, 0x46, 0xFF)
LIGHT = (0xFF, 0xFF, 0xFF, 0xFF)
FOLD = (0x9F, 0xD4, 0xB4, 0xFF)
CLEAR = (0, 0, 0, 0)


def pixel(x, y, size):
    """The colour at (x, y), y counted from the top."""
    margin = size // 8
    fold = size // 4
    if x < margin or x >= size - margin or y < 0 or y >= size:
        return CLEAR
    right = size - margin - 1
    if y < fold and x > right - fold + y:
        return CLEAR if x - (right - fold) > y + 1 else FOLD
    inner = x - margin
    step = max(size // 6, 3)
    if y >= fold and (y - fold) % step == step - 1 and margin < x < right:
        return LIGHT
    if inner > 0 and inner % (2 * step) == 0 and y > fold and y < size - 1:
        return LIGHT
    return GREEN


def image(size):
    rows = []
    for y in reversed(range(size)):  # a BMP stores the bottom row first
        rows.append(b"".join(struct.pack("<BBBB", c[2], c[1], c[0], c[3])
                             for c in (pixel(x, y, size) for x in range(size))))
    mask_row = ((size + 31) // 32) * 4
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    return header + b"".join(rows) + b"\0" * (mask_row * size)


def main():
    sizes = (16, 32, 48)
    images = [image(size) for size in sizes]
    out = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for size, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    target = Path(sys.argv[1]) if len(sys.argv) > 1 else \
        Path(__file__).resolve().parents[2] / "resources/windows/convert_csv.ico"
    target.write_bytes(out + b"".join(images))


if __name__ == "__main__":
    main()

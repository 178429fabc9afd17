#!/usr/bin/env python3
"""Draws the application icons: a blue rounded square holding a white ring
with a short diagonal tail (a "Q"), written as RGBA PNGs with the standard
library only. Run it again after changing the drawing."""
import math
import os
import struct
import zlib

BLUE = (29, 78, 216)
WHITE = (255, 255, 255)


def coverage(size, x, y):
    """(square, mark) coverage of one sample point in unit coordinates."""
    u, v = x / size, y / size
    # Rounded square with corner radius 0.22.
    r = 0.22
    dx = max(r - u, 0, u - (1 - r))
    dy = max(r - v, 0, v - (1 - r))
    square = dx * dx + dy * dy <= r * r
    # Ring centred at (0.5, 0.48), radius 0.27, width 0.09.
    d = math.hypot(u - 0.5, v - 0.48)
    ring = abs(d - 0.27) <= 0.045
    # Tail: a thick segment from (0.6, 0.6) to (0.8, 0.8).
    t = max(0.0, min(1.0, ((u - 0.6) + (v - 0.6)) / 0.4))
    px, py = 0.6 + 0.2 * t, 0.6 + 0.2 * t
    tail = math.hypot(u - px, v - py) <= 0.05
    return square, square and (ring or tail)


def draw(size):
    n = 4  # samples per axis
    rows = []
    for y in range(size):
        row = bytearray([0])
        for x in range(size):
            sq = mk = 0
            for sy in range(n):
                for sx in range(n):
                    a, b = coverage(size, x + (sx + 0.5) / n, y + (sy + 0.5) / n)
                    sq += a
                    mk += b
            total = n * n
            alpha = sq / total
            if sq == 0:
                row += bytes(4)
                continue
            w = mk / sq
            color = [round(BLUE[i] * (1 - w) + WHITE[i] * w) for i in range(3)]
            row += bytes(color + [round(alpha * 255)])
        rows.append(bytes(row))
    raw = b"".join(rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


here = os.path.dirname(os.path.abspath(__file__))
for name, size in [("32x32.png", 32), ("128x128.png", 128), ("128x128@2x.png", 256), ("icon.png", 512)]:
    with open(os.path.join(here, name), "wb") as f:
        f.write(draw(size))

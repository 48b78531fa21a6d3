#!/usr/bin/env python3
"""Draws Kestrune's icon and writes app/Kestrune.ico (16, 32, 48 and 256 px;
256 as PNG, the others as 32-bit bitmaps). Run it after changing the drawing:
    python3 app/make-icon.py app/Kestrune.ico
The picture: a blue tile with a white K and an orange bar below it, the
compile running to its end."""
import math
import struct
import sys
import zlib

BLUE_TOP = (0x23, 0x6a, 0xb9)
BLUE_BOTTOM = (0x0e, 0x3b, 0x75)
WHITE = (0xff, 0xff, 0xff)
ORANGE = (0xf5, 0x9e, 0x1b)


def in_round_rect(x, y, x0, y0, x1, y1, r):
    if x < x0 or x > x1 or y < y0 or y > y1:
        return False
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def near_segment(x, y, ax, ay, bx, by, half):
    dx, dy = bx - ax, by - ay
    t = ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)
    t = min(max(t, 0.0), 1.0)
    px, py = ax + t * dx, ay + t * dy
    return (x - px) ** 2 + (y - py) ** 2 <= half * half


def sample(x, y):
    """Colour and coverage of one point of the unit square: (r, g, b, a)."""
    if not in_round_rect(x, y, 0.04, 0.04, 0.96, 0.96, 0.2):
        return None
    # The K: a stem and two strokes meeting at the stem's middle.
    stem = 0.27 <= x <= 0.41 and 0.15 <= y <= 0.71
    upper = near_segment(x, y, 0.40, 0.47, 0.71, 0.16, 0.075)
    lower = near_segment(x, y, 0.47, 0.40, 0.74, 0.70, 0.075) and y <= 0.71
    if stem or upper or lower:
        return WHITE
    if in_round_rect(x, y, 0.20, 0.79, 0.80, 0.88, 0.04):
        return ORANGE
    t = (y - 0.04) / 0.92
    return tuple(round(a + (b - a) * t) for a, b in zip(BLUE_TOP, BLUE_BOTTOM))


def render(size, grid):
    """Rows of (r, g, b, a) pixels, each the mean of grid x grid samples."""
    rows = []
    n = grid * grid
    for py in range(size):
        row = []
        for px in range(size):
            r = g = b = a = 0
            for sy in range(grid):
                for sx in range(grid):
                    c = sample((px + (sx + 0.5) / grid) / size, (py + (sy + 0.5) / grid) / size)
                    if c:
                        r += c[0]
                        g += c[1]
                        b += c[2]
                        a += 1
            if a:
                row.append((round(r / a), round(g / a), round(b / a), round(255 * a / n)))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def png(rows):
    size = len(rows)
    raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def dib(rows):
    """A 32-bit bitmap as an icon holds it: bottom-up, twice the height, then the AND mask."""
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes((p[2], p[1], p[0], p[3])) for row in reversed(rows) for p in row)
    stride = ((size + 31) // 32) * 4
    mask = b""
    for row in reversed(rows):
        bits = bytearray(stride)
        for x, p in enumerate(row):
            if p[3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(bits)
    return header + pixels + mask


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "Kestrune.ico"
    images = []
    for size, grid in ((16, 8), (32, 8), (48, 6), (256, 3)):
        rows = render(size, grid)
        images.append((size, png(rows) if size == 256 else dib(rows)))
    data = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, blob in images:
        data += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(blob), offset)
        offset += len(blob)
    data += b"".join(blob for _, blob in images)
    with open(out, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()

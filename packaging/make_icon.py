#!/usr/bin/env python3
"""Draws the tray and application icon (a receipt on a blue tile): assets/tray_icon.ico and the
desktop icon linux/korvel-print.png.

Kept so the icon can be redrawn; the .ico itself is committed. Plain 32-bit DIB entries, which
every Windows version and Qt's ICO reader understand."""
import struct
import sys


def pixel(size, x, y):
    # Coordinates in a 0..1 box, sampled 4x4 per pixel for smooth edges.
    hits_tile = hits_paper = hits_line = 0
    for sy in range(4):
        for sx in range(4):
            u = (x + (sx + 0.5) / 4) / size
            v = (y + (sy + 0.5) / 4) / size
            r = 0.18
            cu = min(max(u, r + 0.02), 0.98 - r)
            cv = min(max(v, r + 0.02), 0.98 - r)
            if (u - cu) ** 2 + (v - cv) ** 2 <= r * r and 0.02 <= u <= 0.98 and 0.02 <= v <= 0.98:
                hits_tile += 1
                if 0.28 <= u <= 0.72 and 0.16 <= v <= 0.84:
                    # zig-zag torn edge at the bottom of the receipt
                    edge = 0.84 - 0.04 * abs(((u - 0.28) / 0.088) % 2 - 1)
                    if v <= edge:
                        hits_paper += 1
                        for top in (0.30, 0.42, 0.54):
                            if top <= v <= top + 0.05 and 0.35 <= u <= 0.65:
                                hits_line += 1
                        if 0.66 <= v <= 0.71 and 0.47 <= u <= 0.65:
                            hits_line += 1
    n = 16.0
    tile = (0x1E, 0x5E, 0xA8)
    paper = (0xFF, 0xFF, 0xFF)
    ink = (0x1E, 0x5E, 0xA8)
    a = hits_tile / n
    if hits_tile == 0:
        return (0, 0, 0, 0)
    fp = hits_paper / hits_tile
    fl = hits_line / hits_tile
    rgb = [tile[i] * (1 - fp) + paper[i] * (fp - fl) + ink[i] * fl for i in range(3)]
    return (int(rgb[0]), int(rgb[1]), int(rgb[2]), int(a * 255))


def dib(size):
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = []
    for y in range(size - 1, -1, -1):
        row = bytearray()
        for x in range(size):
            r, g, b, a = pixel(size, x, y)
            row += bytes((b, g, r, a))
        rows.append(bytes(row))
    mask_row = ((size + 31) // 32) * 4
    mask = b"\0" * (mask_row * size)
    return header + b"".join(rows) + mask


def main(path):
    sizes = [16, 24, 32, 48, 64]
    images = [dib(s) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for s, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", s, s, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b"".join(images)
    with open(path, "wb") as f:
        f.write(out)


def png(size, path):
    import zlib
    raw = b"".join(b"\0" + b"".join(bytes(pixel(size, x, y)) for x in range(size)) for y in range(size))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    main("assets/tray_icon.ico")
    png(64, "linux/korvel-print.png")

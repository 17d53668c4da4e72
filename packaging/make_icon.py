#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Draws the tray and application icon (a receipt on a blue tile): assets/tray_icon.ico, and the
desktop icons in linux/icons: one PNG per standard hicolor size and a scalable SVG of the same
shapes.

Kept so the icons can be redrawn; the files themselves are committed. Plain 32-bit DIB entries, which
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


# The hicolor theme's usual application icon sizes.
PNG_SIZES = [16, 22, 24, 32, 48, 64, 128, 256]


def svg(path):
    # The shapes pixel() samples, in the same 0..1 box scaled to 256.
    def pt(u, v):
        return "%g,%g" % (round(u * 256, 2), round(v * 256, 2))
    edge = [pt(0.28, 0.16), pt(0.72, 0.16)]
    # The torn edge's corners, right to left: low at odd multiples of 0.088 from the left side.
    for k in range(5, -1, -1):
        edge.append(pt(0.28 + k * 0.088, 0.84 if k % 2 else 0.80))
    lines = "".join(
        '<rect x="%g" y="%g" width="%g" height="%g" fill="#1e5ea8"/>' % (0.35 * 256, top * 256, 0.30 * 256, 0.05 * 256)
        for top in (0.30, 0.42, 0.54))
    lines += '<rect x="%g" y="%g" width="%g" height="%g" fill="#1e5ea8"/>' % (0.47 * 256, 0.66 * 256, 0.18 * 256,
                                                                           0.05 * 256)
    text = ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">'
            '<rect x="5.12" y="5.12" width="245.76" height="245.76" rx="46.08" fill="#1e5ea8"/>'
            '<polygon points="%s" fill="#ffffff"/>%s</svg>\n' % (" ".join(edge), lines))
    with open(path, "w") as f:
        f.write(text)


if __name__ == "__main__":
    main("assets/tray_icon.ico")
    for size in PNG_SIZES:
        png(size, "linux/icons/%dx%d.png" % (size, size))
    svg("linux/icons/scalable.svg")

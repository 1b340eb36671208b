#!/usr/bin/env python3
"""Draws the shell's icons: a rounded square with a vertical teal gradient.

Writes context/assets/window-icon.rgba (16x16 raw RGBA, the default window icon) and the
bundle icons in context/icons/. Run it once after changing the drawing; the outputs are
committed. Standard library only.
"""
import pathlib
import struct
import zlib

ROOT = pathlib.Path(__file__).resolve().parent.parent
TOP = (0x2B, 0x9C, 0x8C)
BOTTOM = (0x14, 0x5E, 0x57)
# Corner radius as a share of the side: at 16 pixels this leaves the four corner pixels
# fully transparent and 24 edge pixels partly covered.
RADIUS = 3.5 / 16
SUBSAMPLES = 16


def coverage(size, radius, x, y):
    inside = 0
    for sy in range(SUBSAMPLES):
        for sx in range(SUBSAMPLES):
            px = x + (sx + 0.5) / SUBSAMPLES
            py = y + (sy + 0.5) / SUBSAMPLES
            cx = min(max(px, radius), size - radius)
            cy = min(max(py, radius), size - radius)
            if (px - cx) ** 2 + (py - cy) ** 2 <= radius * radius:
                inside += 1
    return inside / (SUBSAMPLES * SUBSAMPLES)


def draw(size):
    """RGBA rows, top to bottom, alpha not premultiplied."""
    radius = RADIUS * size
    rows = []
    for y in range(size):
        t = y / max(size - 1, 1)
        colour = bytes(round(a + (b - a) * t) for a, b in zip(TOP, BOTTOM))
        row = bytearray()
        for x in range(size):
            # Only the pixels near a corner can be partly covered.
            near_corner = min(x, size - 1 - x) < radius and min(y, size - 1 - y) < radius
            alpha = round(255 * coverage(size, radius, x, y)) if near_corner else 255
            row += colour + bytes([alpha])
        rows.append(bytes(row))
    return rows


def png(size):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\x00" + row for row in draw(size))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def ico(sizes):
    images = [png(size) for size in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(sizes, images):
        side = size if size < 256 else 0  # 0 stands for 256 in an icon directory
        out += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return out + b"".join(images)


def main():
    assets = ROOT / "context" / "assets"
    icons = ROOT / "context" / "icons"
    assets.mkdir(parents=True, exist_ok=True)
    icons.mkdir(parents=True, exist_ok=True)
    (assets / "window-icon.rgba").write_bytes(b"".join(draw(16)))
    (icons / "32x32.png").write_bytes(png(32))
    (icons / "128x128.png").write_bytes(png(128))
    (icons / "128x128@2x.png").write_bytes(png(256))
    (icons / "icon.png").write_bytes(png(512))
    (icons / "icon.ico").write_bytes(ico([16, 32, 48, 256]))


if __name__ == "__main__":
    main()

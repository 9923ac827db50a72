#!/usr/bin/env python3
"""Draws the program's own artwork from plain shapes and writes it next to this folder:

  resources/logo.bmp  708 x 218, 24-bit BMP (the status panel draws it at 87 x 28)
  resources/icon.ico  128 x 128, 32-bit with alpha (the window icon)
  resources/icon.png  the same icon as PNG (the Qt window icon)

The design: a navy field with a white "N" built from three strokes, and three bars of falling
length that stand for an update in progress. usage: make_artwork.py [OUTPUT_DIR]"""
import os
import struct
import sys
import zlib

NAVY = (22, 42, 92)
WHITE = (255, 255, 255)
SKY = (120, 180, 235)
AMBER = (245, 150, 30)

SAMPLES = 3  # supersampling per axis for smooth edges


def inside_polygon(px, py, pts):
    hit = False
    j = len(pts) - 1
    for i in range(len(pts)):
        xi, yi = pts[i]
        xj, yj = pts[j]
        if (yi > py) != (yj > py) and px < (xj - xi) * (py - yi) / (yj - yi) + xi:
            hit = not hit
        j = i
    return hit


def inside_rounded_rect(px, py, x0, y0, x1, y1, r):
    if not (x0 <= px < x1 and y0 <= py < y1):
        return False
    cx = min(max(px, x0 + r), x1 - r)
    cy = min(max(py, y0 + r), y1 - r)
    return (px - cx) ** 2 + (py - cy) ** 2 <= r * r


def rect(x0, y0, x1, y1):
    return [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]


def letter_n(x0, y0, x1, y1, stroke):
    """Two upright strokes and the diagonal between them."""
    return [
        rect(x0, y0, x0 + stroke, y1),
        rect(x1 - stroke, y0, x1, y1),
        [(x0, y0), (x0 + stroke, y0), (x1, y1), (x1 - stroke, y1)],
    ]


def render(width, height, background, shapes, transparent_outside=None):
    """Returns rows of (r, g, b, a) top-down. `shapes` is a list of (colour, [polygons]) painted
    in order over `background`; outside `transparent_outside(x, y)` alpha is 0."""
    rows = []
    n = SAMPLES * SAMPLES
    for y in range(height):
        row = []
        for x in range(width):
            acc = [0, 0, 0]
            alpha = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    px = x + (sx + 0.5) / SAMPLES
                    py = y + (sy + 0.5) / SAMPLES
                    if transparent_outside and not transparent_outside(px, py):
                        continue
                    colour = background
                    for c, polys in shapes:
                        if any(inside_polygon(px, py, p) for p in polys):
                            colour = c
                    for k in range(3):
                        acc[k] += colour[k]
                    alpha += 1
            if alpha == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append(tuple(round(v / alpha) for v in acc) + (round(255 * alpha / n),))
        rows.append(row)
    return rows


def logo_rows():
    w, h = 708, 218
    shapes = [
        (WHITE, letter_n(34, 32, 184, 186, 40)),
        (SKY, [rect(228, 52, 674, 80)]),
        (WHITE, [rect(228, 96, 600, 124)]),
        (AMBER, [rect(228, 140, 508, 168)]),
    ]
    return render(w, h, NAVY, shapes)


def icon_rows():
    s = 128
    arrow = [(88, 30), (104, 30), (104, 70), (116, 70), (96, 98), (76, 70), (88, 70)]
    shapes = [
        (WHITE, letter_n(18, 28, 74, 100, 16)),
        (AMBER, [arrow]),
    ]
    return render(s, s, NAVY, shapes,
                  transparent_outside=lambda x, y: inside_rounded_rect(x, y, 2, 2, 126, 126, 22))


def bmp_pixels_bottom_up(rows, channels):
    out = bytearray()
    for row in reversed(rows):
        line = bytearray()
        for r, g, b, a in row:
            line += bytes((b, g, r, a)[:channels])
        line += b"\0" * ((-len(line)) % 4)
        out += line
    return bytes(out)


def write_bmp(path, rows):
    h, w = len(rows), len(rows[0])
    # A logo with transparent corners would have none here: flatten onto the navy field.
    pixels = bmp_pixels_bottom_up(rows, 3)
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(pixels), 0, 0, 14 + 40)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + pixels)


def write_ico(path, rows):
    size = len(rows)
    pixels = bmp_pixels_bottom_up(rows, 4)
    mask_row = (size + 31) // 32 * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_row)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(pixels) + len(mask),
                       0, 0, 0, 0)
    image = info + pixels + bytes(mask)
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), 6 + 16)
    with open(path, "wb") as f:
        f.write(directory + entry + image)


def write_png(path, rows):
    h, w = len(rows), len(rows[0])
    raw = bytearray()
    for row in rows:
        raw.append(0)
        for px in row:
            raw += bytes(px)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    ihdr = struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr)
                + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    write_bmp(os.path.join(out, "logo.bmp"), logo_rows())
    icon = icon_rows()
    write_ico(os.path.join(out, "icon.ico"), icon)
    write_png(os.path.join(out, "icon.png"), icon)


if __name__ == "__main__":
    main()

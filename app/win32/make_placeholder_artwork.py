#!/usr/bin/env python3
"""Writes a stand-in logo (708 x 218, 24-bit BMP) and icon (128 x 128 ICO) for builds made before
the artwork of resources/ exists. usage: make_placeholder_artwork.py LOGO.bmp ICON.ico"""
import struct
import sys


def bmp_rows(width, height, pixel, bytes_per_pixel):
    """Bottom-up rows, each padded to four bytes."""
    rows = []
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            row += pixel(x, y)[:bytes_per_pixel]
        row += b"\0" * ((-len(row)) % 4)
        rows.append(bytes(row))
    return b"".join(rows)


def logo_pixel(x, y):
    # Blue field with a white band and a white square: plain shapes, readable at 87 x 28.
    white = (255, 255, 255)
    blue = (160, 70, 20)  # BGR
    if 20 <= y < 198 and 20 <= x < 198:
        return bytes(white)
    if 90 <= y < 128 and x >= 218:
        return bytes(white)
    return bytes(blue)


def icon_pixel(x, y):
    inside = 16 <= x < 112 and 16 <= y < 112
    return bytes((160, 70, 20, 255)) if not inside else bytes((255, 255, 255, 255))


def write_logo(path):
    width, height = 708, 218
    pixels = bmp_rows(width, height, logo_pixel, 3)
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(pixels), 0, 0, 14 + 40)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + pixels)


def write_icon(path):
    size = 128
    pixels = bmp_rows(size, size, icon_pixel, 4)
    mask = b"\0" * ((size + 31) // 32 * 4 * size)
    info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(pixels) + len(mask),
                       0, 0, 0, 0)
    image = info + pixels + mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", 128, 128, 0, 0, 1, 32, len(image), 6 + 16)
    with open(path, "wb") as f:
        f.write(directory + entry + image)


if __name__ == "__main__":
    write_logo(sys.argv[1])
    write_icon(sys.argv[2])

#!/usr/bin/env python3
"""Writes the program's icon for the hicolor icon theme at the sizes desktops ask for:

  OUTPUT_DIR/hicolor/NxN/apps/NAME.png   for each SIZE

The design is the one resources/artwork/make_artwork.py draws at 128 x 128 (the window icon):
its shapes are taken from that script and drawn again at each size, scaled, so that the small
icons are sharp instead of shrunk copies and the design lives in one place.

usage: make_icons.py OUTPUT_DIR NAME SIZE..."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "resources", "artwork"))
import make_artwork  # noqa: E402

DESIGN_SIZE = 128


def icon_design():
    """The arguments make_artwork.icon_rows() draws its 128 x 128 icon with."""
    captured = {}
    real_render = make_artwork.render

    def capture(width, height, background, shapes, transparent_outside=None):
        captured.update(width=width, height=height, background=background, shapes=shapes,
                        transparent_outside=transparent_outside)
        return []

    make_artwork.render = capture
    try:
        make_artwork.icon_rows()
    finally:
        make_artwork.render = real_render
    if (captured.get("width"), captured.get("height")) != (DESIGN_SIZE, DESIGN_SIZE):
        raise SystemExit("make_icons.py: the window icon is no longer drawn at %d x %d; "
                         "adjust DESIGN_SIZE" % (DESIGN_SIZE, DESIGN_SIZE))
    return captured


def icon_at(design, size):
    k = size / DESIGN_SIZE
    shapes = [(colour, [[(x * k, y * k) for x, y in polygon] for polygon in polygons])
              for colour, polygons in design["shapes"]]
    outside = design["transparent_outside"]
    inside = None if outside is None else (lambda x, y: outside(x / k, y / k))
    return make_artwork.render(size, size, design["background"], shapes, inside)


def main(argv):
    if len(argv) < 4:
        raise SystemExit(__doc__.split("\n\n")[-1])
    out, name, sizes = argv[1], argv[2], [int(s) for s in argv[3:]]
    design = icon_design()
    for size in sizes:
        folder = os.path.join(out, "hicolor", "%dx%d" % (size, size), "apps")
        os.makedirs(folder, exist_ok=True)
        make_artwork.write_png(os.path.join(folder, name + ".png"), icon_at(design, size))


if __name__ == "__main__":
    main(sys.argv)

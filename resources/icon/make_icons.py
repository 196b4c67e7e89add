#!/usr/bin/env python3
"""Draws Brixel's application icon and writes every file made from it.

Regenerate (from the repository root):

    python3 resources/icon/make_icons.py

It writes into resources/: brixel.ico (16, 32 and 48 pixels, 4 bits per
pixel), brixel-32.png, brixel-48.png, brixel-64.png, brixel-128.png,
brixel-256.png and brixel.svg. Only the Python standard library is used;
the output is the same on every run, so the files can be committed.

The design is a 4 by 4 grid of cells on a 32 by 32 image: a falling figure
above a small stack with one gap that the figure is about to fill. Every
cell has a light top-left and a dark bottom-right edge, like the game's
cells, and only the 16 colours of the classic VGA palette are used.
"""

import os
import struct
import zlib

# The classic 16-colour VGA palette, as (R, G, B), by index.
VGA = [
    (0, 0, 0),        # 0 black
    (0, 0, 170),      # 1 blue
    (0, 170, 0),      # 2 green
    (0, 170, 170),    # 3 cyan
    (170, 0, 0),      # 4 red
    (170, 0, 170),    # 5 magenta
    (170, 85, 0),     # 6 brown
    (170, 170, 170),  # 7 light grey
    (85, 85, 85),     # 8 dark grey
    (85, 85, 255),    # 9 bright blue
    (85, 255, 85),    # 10 bright green
    (85, 255, 255),   # 11 bright cyan
    (255, 85, 85),    # 12 bright red
    (255, 85, 255),   # 13 bright magenta
    (255, 255, 85),   # 14 yellow
    (255, 255, 255),  # 15 white
]

# Cell colours as (light edge, face, dark edge) palette indices.
CELLS = {
    "R": (15, 12, 4),   # red
    "B": (15, 9, 1),    # blue
    "G": (15, 10, 2),   # green
    "Y": (15, 14, 6),   # yellow
    "C": (15, 11, 3),   # cyan
}

# The design, one string per cell row; "." is transparent.
DESIGN = [
    "RRR.",
    ".R..",
    "GG.B",
    "GYYB",
]

GRID = len(DESIGN)
BASE = 32                       # size of the reference image
PNG_SIZES = [32, 48, 64, 128, 256]
ICO_SIZES = [16, 32, 48]


def bevel_width(cell):
    """Edge width for a cell of this many pixels: 1 up to 11, then 1/8."""
    return max(1, (cell + 4) // 8)


def cell_pixel(x, y, cell, colours):
    """Palette index of pixel (x, y) inside one cell.

    The dark edge covers the bottom rows and right columns; where it meets
    the light edge at the top-right and bottom-left corners the diagonal
    splits them, so that at one pixel width those two corner pixels are dark
    and the top-left one is light, as on the game's own cells. Cells smaller
    than 8 pixels keep only the dark edge.
    """
    light, face, dark = colours
    if cell < 8:
        light = face  # at 16 pixels a light edge leaves too small a face
    b = bevel_width(cell)
    in_light = x < b or y < b
    in_dark = x >= cell - b or y >= cell - b
    if in_light and in_dark:
        if x >= cell - b and y < b:          # top-right corner
            return dark if cell - 1 - x <= y else light
        if y >= cell - b and x < b:          # bottom-left corner
            return dark if cell - 1 - y <= x else light
        return dark                          # bottom-right corner
    if in_dark:
        return dark
    if in_light:
        return light
    return face


def render(size):
    """The icon at size by size pixels: rows of palette indices, None = clear."""
    if size % GRID:
        raise ValueError("size must be a multiple of %d" % GRID)
    cell = size // GRID
    image = [[None] * size for _ in range(size)]
    for row, line in enumerate(DESIGN):
        for col, key in enumerate(line):
            if key == ".":
                continue
            colours = CELLS[key]
            for y in range(cell):
                for x in range(cell):
                    image[row * cell + y][col * cell + x] = cell_pixel(
                        x, y, cell, colours)
    return image


# --- PNG -------------------------------------------------------------------

def png_chunk(kind, data):
    body = kind + data
    return (struct.pack(">I", len(data)) + body
            + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF))


def write_png(path, image):
    """An 8-bit palette PNG: the 16 VGA colours plus one clear entry (16)."""
    size = len(image)
    clear = len(VGA)
    raw = bytearray()
    for line in image:
        raw.append(0)  # filter type None
        raw.extend(clear if p is None else p for p in line)
    palette = b"".join(bytes(rgb) for rgb in VGA) + bytes((0, 0, 0))
    alpha = bytes([255] * len(VGA) + [0])
    data = (b"\x89PNG\r\n\x1a\n"
            + png_chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 3, 0, 0, 0))
            + png_chunk(b"PLTE", palette)
            + png_chunk(b"tRNS", alpha)
            + png_chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + png_chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(data)


# --- ICO -------------------------------------------------------------------

def ico_image(image):
    """One icon image: a 4-bit bottom-up bitmap with its 1-bit clear mask."""
    size = len(image)
    xor_stride = ((size * 4 + 31) // 32) * 4
    and_stride = ((size + 31) // 32) * 4
    xor = bytearray()
    mask = bytearray()
    for line in reversed(image):  # bitmaps are stored bottom row first
        row = bytearray(xor_stride)
        bits = bytearray(and_stride)
        for x, p in enumerate(line):
            index = 0 if p is None else p  # clear pixels are black under the mask
            row[x // 2] |= index << (4 if x % 2 == 0 else 0)
            if p is None:
                bits[x // 8] |= 0x80 >> (x % 8)
        xor.extend(row)
        mask.extend(bits)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0,
                         len(xor) + len(mask), 0, 0, len(VGA), 0)
    palette = b"".join(bytes((b, g, r, 0)) for r, g, b in VGA)
    return header + palette + bytes(xor) + bytes(mask)


def write_ico(path, images):
    blobs = [ico_image(image) for image in images]
    offset = 6 + 16 * len(blobs)
    out = bytearray(struct.pack("<HHH", 0, 1, len(blobs)))
    for image, blob in zip(images, blobs):
        size = len(image)
        out += struct.pack("<BBBBHHII", size % 256, size % 256, len(VGA), 0,
                           1, 4, len(blob), offset)
        offset += len(blob)
    for blob in blobs:
        out += blob
    with open(path, "wb") as f:
        f.write(out)


# --- SVG -------------------------------------------------------------------

def hex_colour(index):
    return "#%02x%02x%02x" % VGA[index]


def write_svg(path):
    """The 32 by 32 design as rectangles: per cell the light square, the two
    dark edge strips, and the face; the corner pixels come out as in PNG."""
    cell = BASE // GRID
    lines = [
        '<?xml version="1.0" encoding="UTF-8"?>',
        '<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" '
        'viewBox="0 0 32 32" shape-rendering="crispEdges">',
        '  <title>Brixel</title>',
    ]
    for row, line in enumerate(DESIGN):
        for col, key in enumerate(line):
            if key == ".":
                continue
            light, face, dark = (hex_colour(i) for i in CELLS[key])
            x, y = col * cell, row * cell
            lines.append('  <g>')
            lines.append('    <rect x="%d" y="%d" width="%d" height="%d" fill="%s"/>'
                         % (x, y, cell, cell, light))
            lines.append('    <rect x="%d" y="%d" width="1" height="%d" fill="%s"/>'
                         % (x + cell - 1, y, cell, dark))
            lines.append('    <rect x="%d" y="%d" width="%d" height="1" fill="%s"/>'
                         % (x, y + cell - 1, cell, dark))
            lines.append('    <rect x="%d" y="%d" width="%d" height="%d" fill="%s"/>'
                         % (x + 1, y + 1, cell - 2, cell - 2, face))
            lines.append('  </g>')
    lines.append('</svg>')
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


def main():
    out = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    for size in PNG_SIZES:
        write_png(os.path.join(out, "brixel-%d.png" % size), render(size))
    write_ico(os.path.join(out, "brixel.ico"), [render(s) for s in ICO_SIZES])
    write_svg(os.path.join(out, "brixel.svg"))


if __name__ == "__main__":
    main()

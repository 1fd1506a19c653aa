#!/usr/bin/env python3
"""Draws the shipped image strips from an installed freedesktop icon theme (Breeze by default) by
the icon names of scripts/strip-icons.txt, into the strip format the program reads: a row of
16x16 cells in one 24-bit bottom-up BMP, magenta $FF00FF standing for transparent (the strip
reader takes the colour of the bottom-left pixel as the key, so every cell keeps that corner
magenta). The build runs it; by hand:

    scripts/make-default-strips.py OUTPUT_FOLDER [--theme /usr/share/icons/breeze] [--table FILE]

A name the theme does not have stops the run with its line, so no cell is ever left blank."""
import argparse
import os
import struct
import subprocess
import sys
import zlib

sys.dont_write_bytecode = True  # nothing left in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bmpstrip import write_bmp  # noqa: E402

SIDE = 16
EMBLEM = 9  # side of an emblem drawn into the lower right corner
MAGENTA = (0xFF, 0x00, 0xFF)
# Half-covered edge pixels are blended over the light window colour the strips are mostly shown on.
BACKDROP = (0xEF, 0xF0, 0xF1)
# The theme's contexts, searched in this order; sizes near 16 first, the pixel-tuned 16 best.
CONTEXTS = ("actions", "places", "status", "mimetypes", "devices", "apps", "emblems", "categories",
            "preferences", "animations")
SIZES = ("16", "22", "32", "12", "48", "64")


class TableError(Exception):
    pass


def find_icon(theme, name):
    for size in SIZES:
        for context in CONTEXTS:
            path = os.path.join(theme, context, size, name + ".svg")
            if os.path.isfile(path):
                return path
    return None


def decode_png(data):
    """RGBA rows of an 8-bit non-interlaced PNG as rsvg-convert writes it."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour != 6 or interlace:
                raise ValueError("unexpected PNG form")
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * 4
    rows, prev, i = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[i], bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - 4] if x >= 4 else 0
            b = prev[x]
            c = prev[x - 4] if x >= 4 else 0
            if kind == 1:
                line[x] = (line[x] + a) & 0xFF
            elif kind == 2:
                line[x] = (line[x] + b) & 0xFF
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append([tuple(line[x:x + 4]) for x in range(0, stride, 4)])
        prev = line
    return rows


def render(path, side):
    png = subprocess.run(["rsvg-convert", "-w", str(side), "-h", str(side), path],
                         check=True, capture_output=True).stdout
    return decode_png(png)


def over(dst, src, x0, y0):
    """src (RGBA rows) composed over dst (RGBA rows) at (x0, y0)."""
    for y, row in enumerate(src):
        for x, (r, g, b, a) in enumerate(row):
            if not a:
                continue
            dr, dg, db, da = dst[y0 + y][x0 + x]
            out_a = a + da * (255 - a) // 255

            def mix(s, d):
                return (s * a + d * da * (255 - a) // 255) // max(out_a, 1)
            dst[y0 + y][x0 + x] = (mix(r, dr), mix(g, dg), mix(b, db), out_a)


def dim(rgba):
    out = []
    for row in rgba:
        r2 = []
        for (r, g, b, a) in row:
            v = (r * 30 + g * 59 + b * 11) // 100
            v = 0x80 + (v - 0x80) // 3
            r2.append((v, v, v, a * 3 // 4))
        out.append(r2)
    return out


def to_cell(rgba):
    """An RGBA picture as a strip cell: covered pixels blended over the backdrop, the rest and the
    bottom-left corner magenta."""
    cell = []
    for row in rgba:
        line = []
        for (r, g, b, a) in row:
            if a < 0x60:
                line.append(MAGENTA)
            else:
                line.append(tuple((c * a + k * (255 - a)) // 255 for c, k in zip((r, g, b), BACKDROP)))
        cell.append(line)
    cell[SIDE - 1][0] = MAGENTA
    return cell


class Painter:
    def __init__(self, theme):
        self.theme = theme
        self.cache = {}

    def icon(self, name, side):
        key = (name, side)
        if key not in self.cache:
            path = find_icon(self.theme, name)
            if not path:
                raise TableError(f"the theme {self.theme} has no icon '{name}'")
            self.cache[key] = render(path, side)
        return self.cache[key]

    def picture(self, entry):
        dimmed = entry.startswith("dim:")
        if dimmed:
            entry = entry[4:]
        names = entry.split("+")
        canvas = [[(0, 0, 0, 0)] * SIDE for _ in range(SIDE)]
        over(canvas, self.icon(names[0], SIDE), 0, 0)
        for emblem in names[1:]:
            over(canvas, self.icon(emblem, EMBLEM), SIDE - EMBLEM, SIDE - EMBLEM)
        return to_cell(dim(canvas) if dimmed else canvas)

    def grey_cell(self, cell):
        out = []
        for row in cell:
            line = []
            for c in row:
                if c == MAGENTA:
                    line.append(c)
                else:
                    v = (c[0] * 30 + c[1] * 59 + c[2] * 11) // 100
                    line.append((0x80 + (v - 0x80) // 3,) * 3)
            out.append(line)
        return out


def read_table(path):
    """[(strip, cells, dimmed strip or None, {index: (picture, line number)})] in file order."""
    strips = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            if line.startswith("["):
                head, _, rest = line[1:].partition("]")
                opts = dict(o.split("=", 1) for o in rest.split())
                strips.append((head, int(opts["cells"]), opts.get("dimmed"), {}))
                continue
            if not strips:
                raise TableError(f"{path}:{number}: a cell before the first strip")
            parts = line.split(None, 2)
            if len(parts) < 2 or not parts[0].isdigit():
                raise TableError(f"{path}:{number}: expected 'index picture what'")
            index = int(parts[0])
            cells = strips[-1][3]
            if index >= strips[-1][1] or index in cells:
                raise TableError(f"{path}:{number}: cell {index} out of range or listed twice")
            cells[index] = (parts[1], number)
    for name, count, _, cells in strips:
        missing = [i for i in range(count) if i not in cells]
        if missing:
            raise TableError(f"{path}: {name} has no picture for cells {missing}")
    return strips


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("output")
    parser.add_argument("--theme", default="/usr/share/icons/breeze")
    parser.add_argument("--table", default=os.path.join(here, "strip-icons.txt"))
    args = parser.parse_args()
    painter = Painter(args.theme)
    os.makedirs(args.output, exist_ok=True)
    try:
        for name, count, dimmed, cells in read_table(args.table):
            drawn = []
            for i in range(count):
                entry, number = cells[i]
                try:
                    drawn.append(painter.picture(entry))
                except TableError as e:
                    raise TableError(f"{args.table}:{number}: {e}")
            write_bmp(os.path.join(args.output, name), drawn)
            if dimmed:
                write_bmp(os.path.join(args.output, dimmed), [painter.grey_cell(c) for c in drawn])
    except (TableError, subprocess.CalledProcessError, FileNotFoundError) as e:
        sys.exit(f"make-default-strips: {e}")


if __name__ == "__main__":
    main()

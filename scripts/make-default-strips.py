#!/usr/bin/env python3
"""Writes the shipped image strips that a theme falls back to when it names none: default/main.bmp,
mainDisabled.bmp, BrowserTab.bmp, SideBar.bmp, StatusBar.bmp, StatusBarDisabled.bmp, Bookmark.bmp,
BookmarkExpanded.bmp and Group.bmp. Each is a row of 16x16 cells, 24-bit, with magenta $FF00FF
standing for transparent (the strip reader takes the colour of the bottom-left pixel as the key,
so every cell leaves its corners magenta). Run from the top of the source tree after a change."""
import os
import sys

sys.dont_write_bytecode = True  # nothing left in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bmpstrip import write_bmp  # noqa: E402

SIDE = 16
MAGENTA = (0xFF, 0x00, 0xFF)
WHITE = (0xFF, 0xFF, 0xFF)
BLACK = (0x30, 0x30, 0x30)

# 3x5 digits, for the numbered cells of the command strips.
DIGITS = {
    "0": ["###", "#.#", "#.#", "#.#", "###"], "1": [".#.", "##.", ".#.", ".#.", "###"],
    "2": ["###", "..#", "###", "#..", "###"], "3": ["###", "..#", ".##", "..#", "###"],
    "4": ["#.#", "#.#", "###", "..#", "..#"], "5": ["###", "#..", "###", "..#", "###"],
    "6": ["###", "#..", "###", "#.#", "###"], "7": ["###", "..#", ".#.", ".#.", ".#."],
    "8": ["###", "#.#", "###", "#.#", "###"], "9": ["###", "#.#", "###", "..#", "###"],
    "J": ["..#", "..#", "..#", "#.#", "###"], "S": ["###", "#..", "###", "..#", "###"],
}


def blank():
    return [[MAGENTA] * SIDE for _ in range(SIDE)]


def rect(px, x0, y0, x1, y1, fill, border=None):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            edge = x in (x0, x1) or y in (y0, y1)
            px[y][x] = border if (edge and border) else fill


def text(px, s, x0, y0, colour):
    for i, ch in enumerate(s):
        for gy, row in enumerate(DIGITS[ch]):
            for gx, c in enumerate(row):
                if c == "#":
                    px[y0 + gy][x0 + i * 4 + gx] = colour


def numbered(index, colour):
    """A rounded tile in the colour with the cell's index written on it."""
    px = blank()
    rect(px, 1, 1, 14, 14, colour, BLACK)
    for x, y in ((1, 1), (14, 1), (1, 14), (14, 14)):
        px[y][x] = MAGENTA
    s = str(index)
    text(px, s, 8 - (len(s) * 4 - 1) // 2, 6, WHITE)
    return px


def grey(px):
    out = []
    for row in px:
        r = []
        for c in row:
            if c == MAGENTA:
                r.append(c)
            else:
                v = (c[0] * 30 + c[1] * 59 + c[2] * 11) // 100
                v = 0x80 + (v - 0x80) // 3
                r.append((v, v, v))
        out.append(r)
    return out


def page(fill, mark=None):
    """A sheet with a folded corner; mark draws on it."""
    px = blank()
    rect(px, 3, 1, 12, 14, fill, BLACK)
    for i in range(3):
        for j in range(3 - i):
            px[1 + i][12 - j] = MAGENTA
    px[4][10] = px[4][11] = px[4][12] = BLACK
    px[1][9] = px[2][10] = px[3][11] = BLACK
    if mark:
        mark(px)
    return px


def folder(open_):
    px = blank()
    rect(px, 1, 3, 6, 4, (0xE8, 0xB8, 0x30), BLACK)
    rect(px, 1, 4, 14, 13, (0xF4, 0xCC, 0x50), BLACK)
    if open_:
        rect(px, 3, 7, 14, 13, (0xFF, 0xE0, 0x80), BLACK)
    return px


def lock(px):
    rect(px, 6, 9, 11, 13, (0xC8, 0x96, 0x00), (0x5A, 0x3C, 0x00))
    for x in (7, 10):
        for y in (6, 7, 8):
            px[y][x] = (0x5A, 0x3C, 0x00)
    px[5][8] = px[5][9] = (0x5A, 0x3C, 0x00)


def ring(px_colour):
    px = blank()
    for y in range(SIDE):
        for x in range(SIDE):
            d = (x - 7.5) ** 2 + (y - 7.5) ** 2
            if 20 <= d <= 36 and not (x > 8 and y < 7):
                px[y][x] = px_colour
    return px


def tab_states():
    """The tab-state cells: unread, read, unread locked, read locked, loading, blank."""
    blue, light = (0x5A, 0x96, 0xF0), (0xDC, 0xDC, 0xDC)
    frame = blank()
    rect(frame, 2, 2, 13, 13, MAGENTA, (0x80, 0x80, 0x80))
    return [page(blue), page(light), page(blue, lock), page(light, lock), ring((0xE6, 0x8C, 0x00)), frame]


def bookmarks(expanded):
    """Folders at 0-7 (the special folders tinted), items at 8-11: visited, not visited, with a
    site icon, a script address."""
    cells = []
    for i in range(8):
        f = folder(expanded)
        if i:
            tint = [(0xD0, 0x40, 0x40), (0x40, 0xA0, 0x40), (0x40, 0x70, 0xD0), (0xA0, 0x50, 0xC0),
                    (0x30, 0xA0, 0xA0), (0xC0, 0x80, 0x30), (0x80, 0x80, 0x80)][i - 1]
            rect(f, 10, 9, 13, 12, tint, BLACK)
        cells.append(f)

    def star(px):
        for x, y in ((8, 6), (7, 7), (8, 7), (9, 7), (6, 8), (7, 8), (8, 8), (9, 8), (10, 8), (7, 9), (9, 9),
                     (7, 10), (9, 10)):
            px[y][x] = (0xF0, 0xB0, 0x00)

    def globe(px):
        for y in range(6, 13):
            for x in range(5, 12):
                if (x - 8) ** 2 + (y - 9) ** 2 <= 9:
                    px[y][x] = (0x30, 0x90, 0xD0) if (x + y) % 3 else (0x40, 0xB0, 0x40)

    def script(px):
        text(px, "JS", 4, 7, (0xC0, 0x30, 0x30))

    light = (0xFF, 0xFF, 0xF0) if expanded else WHITE
    cells += [page((0xE0, 0xE0, 0xE0)), page(light, star), page(light, globe), page(light, script)]
    return cells


def side_bar():
    colours = [(0xF4, 0xCC, 0x50), (0x40, 0x90, 0xD0), (0x50, 0xB0, 0x50), (0xD0, 0x60, 0x40),
               (0x90, 0x60, 0xC0), (0x40, 0xA8, 0xA8), (0x90, 0x90, 0x90), (0xC0, 0x90, 0x40)]
    return [numbered(i, c) for i, c in enumerate(colours)]


def commands(count):
    hues = [(0x3C, 0x78, 0xC8), (0x3C, 0x9C, 0x5A), (0xC8, 0x6E, 0x32), (0x8C, 0x50, 0xB4), (0x32, 0x96, 0x96),
            (0xB4, 0x3C, 0x50)]
    return [numbered(i, hues[i % len(hues)]) for i in range(count)]




def main():
    main_cells = commands(56)  # the command images go up to 55
    status = commands(16)      # the status-bar panels use images up to 13
    strips = {
        "main.bmp": main_cells,
        "mainDisabled.bmp": [grey(c) for c in main_cells],
        "BrowserTab.bmp": tab_states(),
        "SideBar.bmp": side_bar(),
        "StatusBar.bmp": status,
        "StatusBarDisabled.bmp": [grey(c) for c in status],
        "Bookmark.bmp": bookmarks(False),
        "BookmarkExpanded.bmp": bookmarks(True),
        "Group.bmp": [folder(False), folder(True), page(WHITE), page((0xE0, 0xE0, 0xE0))],
    }
    for name, cells in strips.items():
        write_bmp("default/" + name, cells)


if __name__ == "__main__":
    main()

"""Writes an image strip as the shipped defaults hold them: square cells side by side in one
24-bit bottom-up BMP. Each cell is a list of rows of (r, g, b) pixels."""

import struct


def write_bmp(path, cells, side=16):
    width = side * len(cells)
    stride = (width * 3 + 3) & ~3
    data = bytearray()
    for y in range(side - 1, -1, -1):  # bottom-up
        row = bytearray()
        for cell in cells:
            for (r, g, b) in cell[y]:
                row += bytes((b, g, r))
        row += b"\0" * (stride - len(row))
        data += row
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, side, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)

#!/usr/bin/env python3
"""Writes the seed corpus of the bitmap reader's fuzz target: one small file of each kind."""
import os
import struct
import sys


def bmp(w, h, bits, pixels, colours=b"", comp=0, size=0, used=0, header=40):
    off = 14 + 40 + len(colours)
    info = struct.pack("<IiiHHIIiiII", header, w, h, 1, bits, comp, size, 2835, 2835, used, 0)
    return b"BM" + struct.pack("<IHHI", off + len(pixels), 0, 0, off) + info + colours + pixels


def palette(n):
    return b"".join(bytes([i * 7 & 255, i * 13 & 255, i * 29 & 255, 0]) for i in range(n))


def rows(w, h, bits):
    stride = (bits * w + 31) // 32 * 4
    return bytes((i * 37 + 11) & 255 for i in range(stride * h))


def seeds():
    yield "1bit.bmp", bmp(9, 3, 1, rows(9, 3, 1), palette(2))
    yield "4bit.bmp", bmp(5, 4, 4, rows(5, 4, 4), palette(16))
    yield "8bit-used16.bmp", bmp(6, 2, 8, rows(6, 2, 8), palette(16), used=16)
    yield "16bit.bmp", bmp(3, 3, 16, rows(3, 3, 16))
    masks = struct.pack("<III", 0xF800, 0x07E0, 0x001F)
    yield "16bit-565.bmp", bmp(3, 2, 16, rows(3, 2, 16), masks, comp=3)
    yield "24bit.bmp", bmp(3, 2, 24, rows(3, 2, 24))
    yield "32bit.bmp", bmp(2, 2, 32, rows(2, 2, 32))
    rle8 = bytes([3, 1, 0, 2, 1, 1, 2, 4, 0, 0, 0, 3, 5, 6, 7, 0, 0, 1])
    yield "rle8.bmp", bmp(6, 3, 8, rle8, palette(8), comp=1, size=len(rle8), used=8)
    rle4 = bytes([4, 0x12, 0, 2, 1, 1, 0, 0, 0, 3, 0x34, 0x50, 0, 1])
    yield "rle4.bmp", bmp(6, 3, 4, rle4, palette(16), comp=2, size=len(rle4))
    yield "Header-only.bmp", b"H" + bmp(4, 4, 24, rows(4, 4, 24))[1:]


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "corpus"
    os.makedirs(out, exist_ok=True)
    for name, data in seeds():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()

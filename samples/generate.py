#!/usr/bin/env python3
"""Writes the bundled sample pictures into this folder.

Every picture is drawn here from simple shapes and a seeded noise source, so the
files are ours and the same on every run. Run it again after changing it:
    python3 samples/generate.py
"""
import math
import os
import random
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


# ---------------------------------------------------------------- drawing

def blank(width, height, colour=(0, 0, 0)):
    return [[colour] * width for _ in range(height)]


def fill_rect(pic, x0, y0, x1, y1, colour):
    for y in range(max(0, y0), min(len(pic), y1)):
        row = pic[y]
        for x in range(max(0, x0), min(len(row), x1)):
            row[x] = colour


def fill_circle(pic, cx, cy, r, colour):
    for y in range(max(0, cy - r), min(len(pic), cy + r + 1)):
        for x in range(max(0, cx - r), min(len(pic[0]), cx + r + 1)):
            if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                pic[y][x] = colour


def fill_triangle(pic, a, b, c, colour):
    def side(p, q, x, y):
        return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0])
    xs, ys = [a[0], b[0], c[0]], [a[1], b[1], c[1]]
    for y in range(max(0, min(ys)), min(len(pic), max(ys) + 1)):
        for x in range(max(0, min(xs)), min(len(pic[0]), max(xs) + 1)):
            s1, s2, s3 = side(a, b, x, y), side(b, c, x, y), side(c, a, x, y)
            if (s1 >= 0 and s2 >= 0 and s3 >= 0) or (s1 <= 0 and s2 <= 0 and s3 <= 0):
                pic[y][x] = colour


def stroke(pic, x0, y0, x1, y1, width, colour):
    steps = max(abs(x1 - x0), abs(y1 - y0), 1)
    for i in range(steps + 1):
        x = x0 + (x1 - x0) * i // steps
        y = y0 + (y1 - y0) * i // steps
        fill_rect(pic, x - width // 2, y - width // 2, x + (width + 1) // 2, y + (width + 1) // 2,
                  colour)


# A tiny stroke alphabet: each letter is a list of segments on a 4 x 6 grid.
LETTERS = {
    "C": [(4, 0, 0, 0), (0, 0, 0, 6), (0, 6, 4, 6)],
    "A": [(0, 6, 2, 0), (2, 0, 4, 6), (1, 3, 3, 3)],
    "N": [(0, 6, 0, 0), (0, 0, 4, 6), (4, 6, 4, 0)],
    "Y": [(0, 0, 2, 3), (4, 0, 2, 3), (2, 3, 2, 6)],
    "E": [(4, 0, 0, 0), (0, 0, 0, 6), (0, 6, 4, 6), (0, 3, 3, 3)],
    "D": [(0, 0, 0, 6), (0, 0, 3, 1), (3, 1, 4, 3), (4, 3, 3, 5), (3, 5, 0, 6)],
    "G": [(4, 0, 0, 0), (0, 0, 0, 6), (0, 6, 4, 6), (4, 6, 4, 3), (4, 3, 2, 3)],
}


def text(pic, x, y, word, scale, width, colour):
    for ch in word:
        for (ax, ay, bx, by) in LETTERS.get(ch, []):
            stroke(pic, x + ax * scale, y + ay * scale, x + bx * scale, y + by * scale, width,
                   colour)
        x += 6 * scale


def clamp(v):
    return 0 if v < 0 else 255 if v > 255 else int(v)


# ---------------------------------------------------------------- pictures

def shapes(width, height):
    pic = blank(width, height, (40, 60, 90))
    fill_rect(pic, width // 10, height // 8, width // 2, height // 2, (230, 200, 40))
    fill_circle(pic, width * 2 // 3, height // 3, min(width, height) // 5, (200, 40, 50))
    fill_triangle(pic, (width // 8, height * 7 // 8), (width // 2, height // 2),
                  (width * 7 // 8, height * 7 // 8), (60, 180, 90))
    fill_circle(pic, width * 2 // 3, height // 3, min(width, height) // 12, (255, 255, 255))
    return pic


def strokes(width, height):
    pic = blank(width, height, (245, 240, 225))
    text(pic, width // 16, height // 6, "CANNY", max(2, width // 90), max(2, width // 120),
         (20, 20, 30))
    text(pic, width // 16, height * 3 // 5, "EDGE", max(2, width // 90), max(1, width // 200),
         (30, 40, 140))
    return pic


def gradients(width, height):
    pic = blank(width, height)
    for y in range(height):
        for x in range(width):
            r = 255 * x // max(1, width - 1)
            g = 255 * y // max(1, height - 1)
            b = 128 + int(100 * math.sin(x / 9.0) * math.cos(y / 13.0))
            pic[y][x] = (r, g, b)
    fill_rect(pic, width // 3, height // 3, width * 2 // 3, height * 2 // 3, (128, 128, 128))
    return pic


def fine_detail(width, height):
    pic = blank(width, height, (255, 255, 255))
    for y in range(height):
        for x in range(width):
            if x < width // 2:
                period = 2 + 6 * y // max(1, height)
                on = (x // period) % 2 == 0
            else:
                on = ((x // 3) + (y // 3)) % 2 == 0 if y < height // 2 else \
                    int(math.hypot(x - width * 3 // 4, y - height * 3 // 4)) % 6 < 3
            if on:
                pic[y][x] = (0, 0, 0)
    return pic


def noisy_scene(width, height, seed):
    """A photograph-like scene: sky, hills, a house and sensor noise."""
    rnd = random.Random(seed)
    pic = blank(width, height)
    horizon = height * 11 // 20
    for y in range(height):
        for x in range(width):
            if y < horizon:
                t = y / horizon
                base = (90 + 60 * t, 150 + 50 * t, 230 - 20 * t)
            else:
                t = (y - horizon) / max(1, height - horizon)
                base = (70 - 30 * t, 130 - 40 * t, 50 - 20 * t)
            hill = horizon - int(height / 8 * (1 + math.sin(x / width * 7.0)))
            if hill <= y < horizon:
                base = (60, 110, 60)
            pic[y][x] = base
    fill_circle(pic, width * 4 // 5, height // 6, height // 12, (255, 240, 180))
    fill_rect(pic, width // 4, horizon - height // 6, width // 4 + width // 5, horizon + height // 12,
              (180, 170, 150))
    fill_triangle(pic, (width // 4 - width // 40, horizon - height // 6),
                  (width // 4 + width // 10, horizon - height * 3 // 10),
                  (width // 4 + width // 5 + width // 40, horizon - height // 6), (150, 50, 40))
    fill_rect(pic, width // 4 + width // 14, horizon - height // 14, width // 4 + width // 9,
              horizon + height // 12, (80, 50, 30))
    for y in range(height):
        row = pic[y]
        for x in range(width):
            r, g, b = row[x]
            n = rnd.gauss(0, 6)
            row[x] = (clamp(r + n + rnd.gauss(0, 2)), clamp(g + n), clamp(b + n))
    return pic


# ---------------------------------------------------------------- writing

def file_header(total, offset):
    return b"BM" + struct.pack("<IHHI", total, 0, 0, offset)


def info_header(width, height, bits, compression, image_size, colours):
    return struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, image_size,
                       2835, 2835, colours, 0)


def padded(row):
    return row + b"\0" * (-len(row) % 4)


def write(name, headers_and_palette, pixels):
    offset = 14 + len(headers_and_palette)
    data = file_header(offset + len(pixels), offset) + headers_and_palette + pixels
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def write24(name, pic):
    h, w = len(pic), len(pic[0])
    rows = b"".join(padded(bytes(c for (r, g, b) in row for c in (b, g, r)))
                    for row in reversed(pic))
    write(name, info_header(w, h, 24, 0, len(rows), 0), rows)


def write32(name, pic):
    """Top-down 32-bit with the default 8-8-8 layout."""
    h, w = len(pic), len(pic[0])
    rows = b"".join(bytes(c for (r, g, b) in row for c in (b, g, r, 0)) for row in pic)
    write(name, info_header(w, -h, 32, 0, len(rows), 0), rows)


def write16_565(name, pic):
    """16-bit with 5-6-5 bit fields."""
    h, w = len(pic), len(pic[0])
    rows = b"".join(padded(b"".join(struct.pack("<H", (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3))
                                    for (r, g, b) in row)) for row in reversed(pic))
    masks = struct.pack("<III", 0xF800, 0x07E0, 0x001F)
    write(name, info_header(w, h, 16, 3, len(rows), 0) + masks, rows)


def quantise(pic, levels):
    """Maps each pixel to a grey level index, with the palette of those greys."""
    palette = [255 * i // (levels - 1) for i in range(levels)]
    index = [[((r * 77 + g * 151 + b * 28) >> 8) * (levels - 1) // 255 for (r, g, b) in row]
             for row in pic]
    return index, palette


def palette_bytes(palette):
    return b"".join(bytes((v, v, v, 0)) for v in palette)


def write8(name, pic):
    h, w = len(pic), len(pic[0])
    index, palette = quantise(pic, 256)
    rows = b"".join(padded(bytes(row)) for row in reversed(index))
    write(name, info_header(w, h, 8, 0, len(rows), 256) + palette_bytes(palette), rows)


def write1(name, pic):
    h, w = len(pic), len(pic[0])
    index, palette = quantise(pic, 2)
    rows = b""
    for row in reversed(index):
        packed = bytearray((w + 7) // 8)
        for x, v in enumerate(row):
            if v:
                packed[x // 8] |= 0x80 >> (x % 8)
        rows += padded(bytes(packed))
    write(name, info_header(w, h, 1, 0, len(rows), 2) + palette_bytes(palette), rows)


def write_rle4(name, pic):
    """4-bit run-length encoded, 16 grey levels; runs of up to 255 pixels."""
    h, w = len(pic), len(pic[0])
    index, palette = quantise(pic, 16)
    data = bytearray()
    for row in reversed(index):
        x = 0
        while x < w:
            run = 1
            while x + run < w and run < 255 and row[x + run] == row[x]:
                run += 1
            data += bytes((run, row[x] << 4 | row[x]))
            x += run
        data += b"\0\0"
    data += b"\0\1"
    write(name, info_header(w, h, 4, 2, len(data), 16) + palette_bytes(palette), bytes(data))


SAMPLES = [
    ("shapes.bmp", write24, lambda: shapes(320, 240)),
    ("scene-large.bmp", write24, lambda: noisy_scene(640, 480, 7)),
    ("strokes-small.bmp", write8, lambda: strokes(200, 120)),
    ("gradients.bmp", write16_565, lambda: gradients(256, 192)),
    ("fine-detail.bmp", write1, lambda: fine_detail(240, 180)),
    ("scene-rle4.bmp", write_rle4, lambda: noisy_scene(320, 240, 11)),
    ("shapes-topdown32.bmp", write32, lambda: shapes(160, 100)),
]

if __name__ == "__main__":
    for name, writer, draw in SAMPLES:
        writer(name, draw())
        print("wrote", os.path.join(HERE, name))

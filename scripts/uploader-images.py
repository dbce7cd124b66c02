#!/usr/bin/env python3
"""Draws the firmware uploader's images (banner, logo, flags, icon) into src/uploader/img.

Plain Python (zlib only), so the images can be made again anywhere:
    python3 scripts/uploader-images.py
"""
import os
import struct
import zlib

FONT = {  # 5 x 7 capitals, one string of five bits per row
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "B": ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "F": ["11111", "10000", "10000", "11110", "10000", "10000", "10000"],
    "I": ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "W": ["10001", "10001", "10001", "10101", "10101", "11011", "10001"],
    "Z": ["11111", "00001", "00010", "00100", "01000", "10000", "11111"],
    " ": ["00000"] * 7,
}


class Image:
    def __init__(self, width, height, colour=(0, 0, 0, 0)):
        self.width, self.height = width, height
        self.pixels = [[colour] * width for _ in range(height)]

    def rect(self, x0, y0, x1, y1, colour):
        for y in range(max(0, y0), min(self.height, y1)):
            for x in range(max(0, x0), min(self.width, x1)):
                self.pixels[y][x] = colour

    def text(self, x, y, text, scale, colour):
        for ch in text:
            for row, bits in enumerate(FONT[ch]):
                for col, bit in enumerate(bits):
                    if bit == "1":
                        self.rect(x + col * scale, y + row * scale, x + (col + 1) * scale, y + (row + 1) * scale,
                                  colour)
            x += 6 * scale

    def save(self, path):
        raw = b"".join(b"\x00" + b"".join(bytes(p) for p in row) for row in self.pixels)

        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)))
            f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
            f.write(chunk(b"IEND", b""))


BLUE = (24, 70, 140, 255)
ORANGE = (240, 140, 20, 255)
WHITE = (255, 255, 255, 255)


def banner(scale):
    img = Image(150 * scale, 60 * scale)
    for y in range(img.height):  # a vertical blue gradient
        shade = 1.0 - 0.35 * y / img.height
        img.rect(0, y, img.width, y + 1, (int(BLUE[0] * shade), int(BLUE[1] * shade), int(BLUE[2] * shade), 255))
    img.rect(0, 44 * scale, img.width, 46 * scale, ORANGE)
    img.text(8 * scale, 8 * scale, "ZERBIN", 3 * scale, WHITE)
    img.text(8 * scale, 49 * scale, "FIRMWARE UPLOADER", scale, WHITE)
    return img


def logo(size):
    img = Image(size, size)
    img.rect(0, 0, size, size, BLUE)
    img.rect(0, size * 3 // 4, size, size * 3 // 4 + max(1, size // 16), ORANGE)
    s = size // 10
    img.text((size - 5 * s) // 2, (size - 7 * s) // 2 - s, "Z", s, WHITE)
    return img


def flag_pl():
    img = Image(24, 16)
    img.rect(0, 0, 24, 8, WHITE)
    img.rect(0, 8, 24, 16, (220, 20, 60, 255))
    return img


def flag_de():
    img = Image(24, 16)
    img.rect(0, 0, 24, 6, (0, 0, 0, 255))
    img.rect(0, 6, 24, 11, (221, 0, 0, 255))
    img.rect(0, 11, 24, 16, (255, 206, 0, 255))
    return img


def flag_en():
    red, navy = (200, 16, 46, 255), (1, 33, 105, 255)
    img = Image(24, 16, navy)
    for x in range(24):  # the diagonals, white with a red centre line
        y = x * 16 // 24
        for dy in (-1, 0, 1):
            for yy in (y + dy, 15 - y + dy):
                if 0 <= yy < 16:
                    img.pixels[yy][x] = red if dy == 0 else WHITE
    img.rect(0, 5, 24, 11, WHITE)
    img.rect(9, 0, 15, 16, WHITE)
    img.rect(0, 6, 24, 10, red)
    img.rect(10, 0, 14, 16, red)
    return img


def main():
    out = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "src", "uploader", "img")
    os.makedirs(out, exist_ok=True)
    banner(1).save(os.path.join(out, "banner_v1.png"))
    banner(2).save(os.path.join(out, "banner_v1@2x.png"))
    logo(48).save(os.path.join(out, "zerbin-ip-logo-small.png"))
    logo(64).save(os.path.join(out, "hnuploader.png"))
    flag_en().save(os.path.join(out, "flag_en.png"))
    flag_de().save(os.path.join(out, "flag_de.png"))
    flag_pl().save(os.path.join(out, "flag_pl.png"))


if __name__ == "__main__":
    main()

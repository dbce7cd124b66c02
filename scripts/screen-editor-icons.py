#!/usr/bin/env python3
"""Draws the screen editor's palette and layout icons into src/screeneditor/gfx/gui_editor_icons.

Plain Python (zlib only), so the icons can be made again anywhere:
    python3 scripts/screen-editor-icons.py
Each icon is drawn on a 24 x 24 grid and written at 24 px (name.png) and 48 px (name@2x.png).
"""
import os
import struct
import zlib

INK = (60, 60, 60, 255)
BLUE = (40, 100, 200, 255)
PALE = (226, 234, 246, 255)
WHITE = (255, 255, 255, 255)
GREEN = (40, 170, 60, 255)
DARK = (40, 44, 52, 255)


class Image:
    def __init__(self, size, scale):
        self.size, self.scale = size, scale
        self.pixels = [[(0, 0, 0, 0)] * size for _ in range(size)]

    def rect(self, x0, y0, x1, y1, colour):
        s = self.scale
        for y in range(max(0, int(y0 * s)), min(self.size, int(y1 * s))):
            for x in range(max(0, int(x0 * s)), min(self.size, int(x1 * s))):
                self.pixels[y][x] = colour

    def box(self, x0, y0, x1, y1, fill=PALE, ink=INK):
        self.rect(x0, y0, x1, y1, ink)
        self.rect(x0 + 1, y0 + 1, x1 - 1, y1 - 1, fill)

    def disk(self, cx, cy, r, colour):
        s = self.scale
        for y in range(self.size):
            for x in range(self.size):
                dx, dy = (x + 0.5) / s - cx, (y + 0.5) / s - cy
                if dx * dx + dy * dy <= r * r:
                    self.pixels[y][x] = colour

    def line(self, x0, y0, x1, y1, colour, width=1.5):
        steps = int(max(abs(x1 - x0), abs(y1 - y0)) * 4) + 1
        for i in range(steps + 1):
            t = i / steps
            x, y = x0 + (x1 - x0) * t, y0 + (y1 - y0) * t
            self.rect(x - width / 2, y - width / 2, x + width / 2, y + width / 2, colour)

    def save(self, path):
        raw = b"".join(b"\x00" + b"".join(bytes(p) for p in row) for row in self.pixels)

        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", self.size, self.size, 8, 6, 0, 0, 0)))
            f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
            f.write(chunk(b"IEND", b""))


def horizontallayout(i):
    for x in (2, 9, 16):
        i.box(x, 3, x + 6, 21)


def verticallayout(i):
    for y in (2, 9, 16):
        i.box(3, y, 21, y + 6)


def gridlayout(i):
    for x in (3, 13):
        for y in (3, 13):
            i.box(x, y, x + 8, y + 8)


def formlayout(i):
    for y in (3, 10, 17):
        i.rect(2, y + 1, 8, y + 3, INK)
        i.box(10, y, 22, y + 5, WHITE)


def freelayout(i):
    i.box(2, 3, 12, 10)
    i.box(9, 12, 21, 19)
    i.box(14, 4, 20, 9)


def splitterlayout(i):
    i.box(2, 3, 10, 21)
    i.box(14, 3, 22, 21)
    i.rect(11, 3, 13, 21, BLUE)


def button(i):
    i.box(2, 7, 22, 17)
    i.rect(7, 11, 17, 13, INK)


def toolbutton(i):
    i.box(5, 5, 19, 19)
    i.box(9, 9, 15, 15, BLUE)


def progressbar(i):
    i.box(2, 8, 22, 16, WHITE)
    i.rect(3, 9, 13, 15, BLUE)


def lineedit(i):
    i.box(2, 8, 22, 16, WHITE)
    i.rect(5, 10, 6, 14, INK)


def dial(i):
    i.disk(12, 12, 9, INK)
    i.disk(12, 12, 8, PALE)
    i.line(12, 12, 17, 7, BLUE, 2)


def checkbox(i):
    i.box(5, 5, 19, 19, WHITE)
    i.line(8, 12, 11, 15, BLUE, 2)
    i.line(11, 15, 16, 8, BLUE, 2)


def label(i):
    i.line(7, 19, 12, 5, INK, 2)
    i.line(12, 5, 17, 19, INK, 2)
    i.rect(9, 13, 15, 15, INK)


def openfilebutton(i):
    i.box(2, 7, 22, 19)
    i.rect(2, 5, 10, 8, INK)
    i.rect(3, 6, 9, 8, PALE)


def toolbuttonwithled(i):
    toolbutton(i)
    i.disk(18, 6, 3.5, GREEN)


def toolbuttonwithprogbar(i):
    i.box(5, 3, 19, 17)
    i.box(9, 6, 15, 12, BLUE)
    i.box(3, 18, 21, 22, WHITE)
    i.rect(4, 19, 12, 21, BLUE)


def verticalslider(i):
    i.rect(11, 2, 13, 22, INK)
    i.box(7, 12, 17, 16, BLUE)


def horizontalslider(i):
    i.rect(2, 11, 22, 13, INK)
    i.box(8, 7, 12, 17, BLUE)


def digitalioindicator(i):
    i.disk(12, 12, 8, INK)
    i.disk(12, 12, 6.5, GREEN)


def analogioindicator(i):
    i.box(3, 3, 21, 21, WHITE)
    for n, h in enumerate((4, 8, 12, 15)):
        i.rect(5 + n * 4, 19 - h, 8 + n * 4, 19, BLUE)


def mdiline(i):
    i.box(2, 7, 22, 17, WHITE)
    i.line(5, 9.5, 8, 12, INK, 1.5)
    i.line(8, 12, 5, 14.5, INK, 1.5)
    i.rect(10, 13, 16, 14, INK)


def pythonconsole(i):
    i.box(2, 3, 22, 21, DARK)
    for y, w in ((6, 12), (10, 8), (14, 14)):
        i.rect(5, y, 5 + w, y + 2, GREEN)


def gcodelist(i):
    i.box(3, 2, 21, 22, WHITE)
    for y in (5, 9, 13, 17):
        i.rect(5, y, 8, y + 2, BLUE)
        i.rect(9, y, 19, y + 2, INK)


def pathview(i):
    i.box(2, 3, 22, 21, WHITE)
    i.line(5, 18, 9, 8, BLUE, 1.5)
    i.line(9, 8, 14, 15, BLUE, 1.5)
    i.line(14, 15, 19, 6, BLUE, 1.5)


def offsettable(i):
    i.box(2, 4, 22, 20, WHITE)
    i.rect(2, 4, 22, 8, INK)
    for y in (12, 16):
        i.rect(2, y, 22, y + 1, INK)
    for x in (9, 15):
        i.rect(x, 4, x + 1, 20, INK)


def groupbox(i):
    i.box(2, 5, 22, 21)
    i.rect(4, 3, 12, 7, (0, 0, 0, 0))
    i.rect(5, 4, 11, 6, INK)


def frame(i):
    i.box(2, 2, 22, 22)
    i.box(5, 5, 19, 19, WHITE)


def tabbox(i):
    i.box(2, 7, 22, 21)
    i.box(2, 3, 10, 8, PALE)
    i.box(10, 4, 17, 8, WHITE)


def scrollarea(i):
    i.box(2, 2, 22, 22, WHITE)
    i.rect(17, 2, 18, 22, INK)
    i.rect(18, 5, 21, 11, BLUE)


ICONS = [horizontallayout, verticallayout, gridlayout, formlayout, freelayout, splitterlayout, button, toolbutton,
         progressbar, lineedit, dial, checkbox, label, openfilebutton, toolbuttonwithled, toolbuttonwithprogbar,
         verticalslider, horizontalslider, digitalioindicator, analogioindicator, mdiline, pythonconsole, gcodelist,
         pathview, offsettable, groupbox, frame, tabbox, scrollarea]


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "screeneditor", "gfx",
                       "gui_editor_icons")
    os.makedirs(out, exist_ok=True)
    for draw in ICONS:
        for suffix, scale in (("", 1), ("@2x", 2)):
            image = Image(24 * scale, scale)
            draw(image)
            image.save(os.path.join(out, draw.__name__ + suffix + ".png"))


if __name__ == "__main__":
    main()

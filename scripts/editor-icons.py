#!/usr/bin/env python3
"""Draws the editors' icons (script editor tool bar and menus, Python actions page and dialog)
into src/editors/gfx/editoricons, with the drawing kit of scripts/screen-editor-icons.py.

    python3 scripts/editor-icons.py
Each icon is drawn on a 24 x 24 grid and written at 48 px; the logo at 64 px. The resource names
the code uses are given to them in src/editors/editoricons.qrc.
"""
import importlib.util
import os

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("screen_editor_icons", os.path.join(HERE, "screen-editor-icons.py"))
kit = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(kit)

INK, BLUE, PALE, WHITE, GREEN = kit.INK, kit.BLUE, kit.PALE, kit.WHITE, kit.GREEN
RED = (200, 40, 40, 255)
YELLOW = (240, 196, 40, 255)
PAPER = (250, 250, 250, 255)


def triangle(i, a, b, c, colour):
    """Fills the triangle a b c (grid units) row by row."""
    s = i.scale
    for y in range(i.size):
        gy = (y + 0.5) / s
        xs = []
        for (x0, y0), (x1, y1) in ((a, b), (b, c), (c, a)):
            if (y0 <= gy < y1) or (y1 <= gy < y0):
                xs.append(x0 + (gy - y0) * (x1 - x0) / (y1 - y0))
        if len(xs) >= 2:
            i.rect(min(xs), gy - 0.5 / s, max(xs), gy + 0.5 / s, colour)


def page(i):
    i.box(5, 2, 19, 22, PAPER)
    triangle(i, (14, 2), (19, 2), (19, 7), WHITE)
    i.line(14, 2, 14, 7, INK, 1)
    i.line(14, 7, 19, 7, INK, 1)


def new(i):
    page(i)
    for y in (10, 13, 16, 19):
        i.rect(8, y, 16, y + 1, INK)


def open_(i):
    i.box(2, 7, 22, 20, YELLOW)
    i.box(2, 4, 10, 8, YELLOW)
    i.rect(3, 8, 9, 9, YELLOW)


def floppy(i, body):
    i.box(3, 3, 21, 21, body)
    i.box(7, 3, 17, 9, PALE)
    i.rect(13, 4, 15, 8, INK)
    i.box(6, 13, 18, 21, WHITE)


def save(i):
    floppy(i, BLUE)


def saveas(i):
    floppy(i, BLUE)
    i.line(12, 20, 22, 10, YELLOW, 3)
    i.line(12, 20, 13, 19, INK, 2)


def quit_(i):
    i.box(4, 2, 14, 22, PALE)
    i.disk(11.5, 12, 1, INK)
    i.line(13, 12, 22, 12, RED, 2.5)
    triangle(i, (23, 12), (18, 7), (18, 17), RED)


def run(i):
    triangle(i, (6, 3), (6, 21), (21, 12), GREEN)


def stop(i):
    i.box(4, 4, 20, 20, RED, RED)


def stopplanner(i):
    i.disk(12, 12, 10, RED)
    i.rect(10.5, 5, 13.5, 14, WHITE)
    i.rect(10.5, 16, 13.5, 19, WHITE)


def clearconsole(i):
    i.box(6, 7, 18, 22, PALE)
    i.rect(4, 4, 20, 6, INK)
    i.rect(10, 2, 14, 4, INK)
    for x in (9, 12, 15):
        i.rect(x - 0.5, 10, x + 0.5, 19, INK)


def font(i):
    i.line(4, 20, 10, 4, INK, 2.5)
    i.line(10, 4, 16, 20, INK, 2.5)
    i.rect(6.5, 13, 13.5, 15, INK)
    i.rect(17, 16, 22, 20, BLUE)


def editscript(i):
    page(i)
    for y in (10, 13):
        i.rect(8, y, 13, y + 1, INK)
    i.line(9, 21, 21, 9, YELLOW, 3.5)
    i.line(19, 11, 21, 9, INK, 3.5)
    triangle(i, (7, 23), (7.5, 19.5), (10.5, 22.5), INK)


def logo(i):
    i.box(1, 3, 23, 21, BLUE, BLUE)
    i.line(5, 8, 10, 12, YELLOW, 2.5)
    i.line(10, 12, 5, 16, YELLOW, 2.5)
    i.rect(12, 15, 19, 17, WHITE)


ICONS = [new, open_, save, saveas, quit_, run, stop, stopplanner, clearconsole, font, editscript]


def main():
    out = os.path.join(HERE, "..", "src", "editors", "gfx", "editoricons")
    os.makedirs(out, exist_ok=True)
    for draw in ICONS:
        image = kit.Image(48, 2)
        draw(image)
        image.save(os.path.join(out, draw.__name__.rstrip("_") + ".png"))
    image = kit.Image(64, 64 / 24)
    logo(image)
    image.save(os.path.join(out, "pythonlogo.png"))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Draws the program's logo for the About window into src/mainwindow/gfx/Kestrin_app_icon.png.

Plain Python (zlib only), so the logo can be made again anywhere:
    python3 scripts/about-logo.py
The logo is a rounded square in deep blue with a white "K" whose lower stroke runs out into an
amber tool path ending in a tool point. Shapes are described on a 100 x 100 grid, sampled 4 x 4
times per pixel and written at 280 px (the window shows it at 140 px, sharp on doubled screens).
"""
import math
import os

from pngdraw import render, save_png

SIZE = 280
SAMPLES = 4

TOP = (32, 78, 140)
BOTTOM = (14, 36, 74)
WHITE = (255, 255, 255)
AMBER = (245, 166, 35)


def in_rounded_square(x, y, x0=4.0, y0=4.0, x1=96.0, y1=96.0, r=20.0):
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def near_segment(x, y, ax, ay, bx, by, half_width):
    dx, dy = bx - ax, by - ay
    t = ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)
    t = min(max(t, 0.0), 1.0)
    px, py = ax + t * dx, ay + t * dy
    return (x - px) ** 2 + (y - py) ** 2 <= half_width * half_width


def near_arc(x, y, cx, cy, radius, start, end, half_width):
    """On the arc of the circle (cx, cy, radius) from angle start to end (degrees, y down)."""
    angle = math.degrees(math.atan2(y - cy, x - cx)) % 360.0
    if not (start <= angle <= end):
        return False
    return abs(math.hypot(x - cx, y - cy) - radius) <= half_width


def letter(x, y):
    return (near_segment(x, y, 30, 24, 30, 76, 6.5)  # stem
            or near_segment(x, y, 34, 52, 62, 24, 6.0)  # upper arm
            or near_segment(x, y, 42, 46, 60, 64, 6.0))  # lower leg, into the path


def tool_path(x, y):
    # From the lower leg's end the path curves down and right to the tool point.
    return near_arc(x, y, 60, 78, 14, 270.0, 360.0, 3.2) or near_segment(x, y, 74, 78, 74, 80, 3.2)


def tool_point(x, y):
    return (x - 74) ** 2 + (y - 82) ** 2 <= 5.5 * 5.5


def colour_at(x, y):
    """The colour of one sample, or None outside the logo."""
    if not in_rounded_square(x, y):
        return None
    if tool_point(x, y) or tool_path(x, y):
        return AMBER
    if letter(x, y):
        return WHITE
    t = y / 100.0
    return tuple(round(TOP[i] + (BOTTOM[i] - TOP[i]) * t) for i in range(3))


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    out = os.path.join(here, "..", "src", "mainwindow", "gfx")
    os.makedirs(out, exist_ok=True)
    save_png(os.path.join(out, "Kestrin_app_icon.png"), render(colour_at, SIZE, SAMPLES))

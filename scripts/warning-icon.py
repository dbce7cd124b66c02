#!/usr/bin/env python3
"""Draws the diagnostics' warning pictures into src/diagnostics/ui/gfx.

Plain Python (zlib only), so the pictures can be made again anywhere:
    python3 scripts/warning-icon.py
An amber triangle with rounded corners, a dark rim and a dark exclamation mark. The fading warning of
the settings pages shows icon_warning.png (24 px, with a 48 px @2x variant for doubled screens); the
autotuning start dialog scales warning_notification.png (128 px) to 64 px times the screen's ratio.
Shapes are described on a 100 x 100 grid and sampled 4 x 4 times per pixel.
"""
import math
import os

from pngdraw import render, save_png

SAMPLES = 4

RIM = (120, 72, 0)
FILL_TOP = (255, 214, 80)
FILL_BOTTOM = (240, 160, 20)
MARK = (40, 30, 10)

# Triangle corners on the 100 x 100 grid, drawn with a round pen of radius R around them.
CORNERS = ((50.0, 8.0), (94.0, 88.0), (6.0, 88.0))
R = 6.0
RIM_WIDTH = 5.0


def edge_distance(x, y, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - (ax + t * dx), y - (ay + t * dy))


def inside_triangle(x, y):
    sign = None
    for i in range(3):
        ax, ay = CORNERS[i]
        bx, by = CORNERS[(i + 1) % 3]
        cross = (bx - ax) * (y - ay) - (by - ay) * (x - ax)
        s = cross >= 0
        if sign is None:
            sign = s
        elif s != sign:
            return False
    return True


def distance_outside(x, y):
    """0 inside the triangle, else the distance to its nearest edge."""
    if inside_triangle(x, y):
        return 0.0
    return min(edge_distance(x, y, *CORNERS[i], *CORNERS[(i + 1) % 3]) for i in range(3))


def depth_inside(x, y):
    """Distance from the triangle's edges for a point inside it."""
    return min(edge_distance(x, y, *CORNERS[i], *CORNERS[(i + 1) % 3]) for i in range(3))


def mark(x, y):
    # The stroke of the exclamation mark, then its dot.
    if 47.0 <= x <= 53.0 and 34.0 <= y <= 66.0:
        return True
    if abs(x - 50.0) <= 3.0 and (y - 34.0) ** 2 + (x - 50.0) ** 2 <= 9.0:
        return True
    return math.hypot(x - 50.0, y - 76.0) <= 4.0


def colour_at(x, y):
    d = distance_outside(x, y)
    if d > R:
        return None
    if d > 0.0 or depth_inside(x, y) < RIM_WIDTH - R:
        return RIM
    if mark(x, y):
        return MARK
    t = (y - 8.0) / 80.0
    return tuple(round(FILL_TOP[k] + (FILL_BOTTOM[k] - FILL_TOP[k]) * t) for k in range(3))


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    out = os.path.join(here, "..", "src", "diagnostics", "ui", "gfx")
    os.makedirs(out, exist_ok=True)
    save_png(os.path.join(out, "icon_warning.png"), render(colour_at, 24, SAMPLES))
    save_png(os.path.join(out, "icon_warning@2x.png"), render(colour_at, 48, SAMPLES))
    save_png(os.path.join(out, "warning_notification.png"), render(colour_at, 128, SAMPLES))

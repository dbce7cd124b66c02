#!/usr/bin/env python3
"""Starts the real hnuploader on a virtual X display and keeps a screenshot of its window.

The program runs with its user settings in a temporary folder. Steps: the window comes up under
its title; after the banner's fade-in and shadow (two seconds) the window is saved as
hnuploader-window.png in the output folder and checked to show more than one colour; the program
is then ended.

Usage: start_test.py HNUPLOADER_BINARY OUTPUT_FOLDER
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "app"))
from startup_test import TIMEOUT, Display, log, wait_for, xwd_to_png  # noqa: E402

TITLE = "Zerbin Firmware Uploader v5"


def png_colours(path):
    """The number of distinct RGB colours of an RGB PNG written by xwd_to_png."""
    with open(path, "rb") as f:
        data = f.read()
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height = struct.unpack(">II", body[:8])
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = 1 + 3 * width
    colours = set()
    for y in range(height):
        row = raw[y * stride + 1:(y + 1) * stride]
        for x in range(0, len(row), 3):
            colours.add(row[x:x + 3])
    return len(colours), width, height


def main():
    binary, out = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    os.makedirs(out, exist_ok=True)
    work = tempfile.mkdtemp(prefix="hnuploader-start-")
    display = Display()
    program = None
    try:
        env = display.env()
        env.update({"XDG_CONFIG_HOME": os.path.join(work, "config"), "HOME": work, "TMPDIR": work,
                    "QT_QPA_PLATFORM": "xcb", "LIBGL_ALWAYS_SOFTWARE": "1", "LANG": "C", "LC_ALL": "C"})
        with open(os.path.join(out, "hnuploader.log"), "w") as program_log:
            program = subprocess.Popen([binary], env=env, stdout=program_log, stderr=subprocess.STDOUT, cwd=work)
            window = wait_for(lambda: display.window(TITLE, program.pid), TIMEOUT, "the uploader's window")
            time.sleep(2.5)  # the banner fades in for a second, its shadow for another
            assert program.poll() is None, "the uploader ended"
            dump = subprocess.run(["xwd", "-id", window, "-silent"], env=display.env(), capture_output=True,
                                  timeout=TIMEOUT, check=True).stdout
            path = os.path.join(out, "hnuploader-window.png")
            xwd_to_png(dump, path)
            colours, width, height = png_colours(path)
            log("screenshot", path, "%dx%d, %d colours" % (width, height, colours))
            assert width >= 300 and height >= 100, "window of %dx%d" % (width, height)
            assert colours > 16, "the window shows only %d colours" % colours
            program.terminate()
            program.wait(timeout=TIMEOUT)
            program = None
        log("passed")
        return 0
    except Exception:
        display.screenshot(os.path.join(out, "hnuploader-failure.png"))
        raise
    finally:
        if program is not None and program.poll() is None:
            program.kill()
            program.wait()
        display.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

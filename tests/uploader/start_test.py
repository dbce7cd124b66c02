#!/usr/bin/env python3
"""Starts the real hnuploader on a virtual X display and keeps a screenshot of its window.

The program runs with its user settings in a temporary folder. Steps: the window comes up under
its title; after the banner's fade-in and shadow (two seconds) the window is saved as
hnuploader-window.png in the output folder and checked to show more than a few colours; the
program is then ended. Started again in a German locale it comes up in German (its translations
lie in locale/ beside it), and a copy of it without that folder comes up in English.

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
TITLE_DE = "Zerbin Firmware-Uploader v5"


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


def start(display, binary, work, out, name, language):
    env = display.env()
    env.update({"XDG_CONFIG_HOME": os.path.join(work, "config"), "HOME": work, "TMPDIR": work,
                "QT_QPA_PLATFORM": "xcb", "LIBGL_ALWAYS_SOFTWARE": "1", "LANG": language, "LC_ALL": language})
    program_log = open(os.path.join(out, name + ".log"), "w")
    return subprocess.Popen([binary], env=env, stdout=program_log, stderr=subprocess.STDOUT, cwd=work)


def stop(program):
    if program.poll() is None:
        program.terminate()
        program.wait(timeout=TIMEOUT)


def main():
    binary, out = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    os.makedirs(out, exist_ok=True)
    work = tempfile.mkdtemp(prefix="hnuploader-start-")
    display = Display()
    programs = []
    try:
        program = start(display, binary, work, out, "hnuploader", "C")
        programs.append(program)
        window = wait_for(lambda: display.window("^%s$" % TITLE, program.pid), TIMEOUT, "the uploader's window")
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
        stop(program)

        # German from the translation beside the program.
        program = start(display, binary, work, out, "hnuploader-de", "de_DE.UTF-8")
        programs.append(program)
        wait_for(lambda: display.window("^%s$" % TITLE_DE, program.pid), TIMEOUT, "the German window")
        stop(program)

        # A copy without its locale folder falls back to English.
        alone = os.path.join(work, "alone")
        os.makedirs(alone)
        shutil.copy2(binary, alone)
        program = start(display, os.path.join(alone, os.path.basename(binary)), work, out, "hnuploader-alone",
                        "de_DE.UTF-8")
        programs.append(program)
        wait_for(lambda: display.window("^%s$" % TITLE, program.pid), TIMEOUT, "the English window")
        stop(program)
        log("passed")
        return 0
    except Exception:
        display.screenshot(os.path.join(out, "hnuploader-failure.png"))
        raise
    finally:
        for program in programs:
            if program.poll() is None:
                program.kill()
                program.wait()
        display.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Starts the real kestrin program where no display can be opened: with no DISPLAY at all, and with
a DISPLAY that names no running X server. Either start ends at once with exit code 1 and one line
that says what to do, never with Qt's abort; so does a start on a platform plug-in that is not
there.

Usage: nodisplay_test.py KESTRIN_BINARY
"""
import os
import subprocess
import sys
import tempfile

TIMEOUT = 120


def free_display_number():
    """A display number with no X server on this machine (no socket, no lock file)."""
    for number in range(97, 200):
        if not os.path.exists("/tmp/.X11-unix/X%d" % number) and not os.path.exists("/tmp/.X%d-lock" % number):
            return number
    raise AssertionError("no free display number")


def start(binary, home, display, platform=None):
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM") and not k.startswith("KESTRIN_")}
    env.update({"HOME": home, "TMPDIR": home})
    if display is not None:
        env["DISPLAY"] = display
    if platform is not None:
        env["QT_QPA_PLATFORM"] = platform
    r = subprocess.run([binary], env=env, cwd=home, capture_output=True, text=True, timeout=TIMEOUT)
    return r.returncode, (r.stdout + r.stderr).splitlines()


def main():
    binary = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory(prefix="kestrin-nodisplay-") as home:
        display = ":%d" % free_display_number()
        cases = [
            (None, "kestrin: no display: set DISPLAY, or run under a virtual display (for example with xvfb-run)"),
            (display, 'kestrin: cannot open the display "%s": set DISPLAY to a display that runs, or run under a '
                      "virtual display (for example with xvfb-run)" % display),
        ]
        for value, line in cases:
            code, lines = start(binary, home, value)
            print("DISPLAY=%s: exit code %d, output %r" % (value, code, lines), flush=True)
            assert code == 1, "exit code %d (an abort is -6)" % code
            assert lines == [line], lines
            # Nothing was made in the user's folders on the way out.
            assert os.listdir(home) == [], os.listdir(home)
        # A platform that cannot be loaded at all: Qt's own lines say why, and the program still
        # ends with its exit code rather than an abort.
        code, lines = start(binary, home, display, "kestrin-no-such-platform")
        print("QT_QPA_PLATFORM=kestrin-no-such-platform: exit code %d, output %r" % (code, lines), flush=True)
        assert code == 1, "exit code %d (an abort is -6)" % code
        assert any(line.startswith("kestrin: ") for line in lines), lines
    print("passed", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())

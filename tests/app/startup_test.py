#!/usr/bin/env python3
"""Starts the real kestrin program on a virtual X display and drives it as an operator would.

The program runs with a data root of its own (a temporary folder holding a profile), its user
settings and lock file in that folder too, and the script host on a free port. Steps: the window
comes up; a second instance is refused with exit code 1; the window is closed through File > Quit and the close question; the program exits with 0.
The controller selection lists the built-in simulator, which is chosen and connected.
A screenshot of every step is saved as PNG in the output folder.

Usage: startup_test.py KESTRIN_BINARY OUTPUT_FOLDER [TEMPLATE_PROFILE_FOLDER]
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

TIMEOUT = 60


def log(*args):
    print("startup:", *args, flush=True)


def wait_for(predicate, timeout, what):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(0.2)
    raise AssertionError("timed out waiting for " + what)


def xwd_to_png(xwd, png_path):
    """Writes an X window dump (ZPixmap, 24 or 32 bits per pixel) as an RGB PNG."""
    fields = struct.unpack(">25I", xwd[:100])
    header_size, _, _, _, width, height = fields[:6]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    red_mask, green_mask, blue_mask, ncolors = fields[14], fields[15], fields[16], fields[19]
    data = xwd[header_size + 12 * ncolors:]
    step = bits_per_pixel // 8
    order = "little" if byte_order == 0 else "big"

    def shift(mask):
        s = 0
        while mask and not mask & 1:
            mask >>= 1
            s += 1
        return s

    rs, gs, bs = shift(red_mask), shift(green_mask), shift(blue_mask)
    rows = []
    for y in range(height):
        line = data[y * bytes_per_line:y * bytes_per_line + width * step]
        out = bytearray(b"\x00")
        for x in range(0, width * step, step):
            p = int.from_bytes(line[x:x + step], order)
            out += bytes(((p & red_mask) >> rs, (p & green_mask) >> gs, (p & blue_mask) >> bs))
        rows.append(bytes(out))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    with open(png_path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(b"".join(rows), 6)))
        f.write(chunk(b"IEND", b""))


class Display:
    def __init__(self):
        read_fd, write_fd = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1600x1000x24", "-nolisten", "tcp"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as f:
            number = f.readline().strip()
        if not number:
            raise AssertionError("Xvfb did not start")
        self.name = ":" + number

    def env(self):
        e = dict(os.environ)
        e["DISPLAY"] = self.name
        return e

    def xdotool(self, *args, check=True):
        r = subprocess.run(["xdotool", *args], env=self.env(), capture_output=True, text=True, timeout=TIMEOUT)
        if check and r.returncode != 0:
            raise AssertionError("xdotool %s failed: %s" % (" ".join(args), r.stderr))
        return r.stdout.strip()

    def window(self, name, pid=None):
        args = ["xdotool", "search", "--onlyvisible"]
        if pid is not None:
            args += ["--all", "--pid", str(pid)]
        r = subprocess.run(args + ["--name", name], env=self.env(), capture_output=True, text=True, timeout=TIMEOUT)
        ids = r.stdout.split()
        return ids[-1] if ids else None

    def press(self, window, *keys):
        """Gives the window the keyboard focus (there is no window manager) and types the keys."""
        self.xdotool("windowfocus", "--sync", window, check=False)
        time.sleep(0.2)
        self.xdotool("key", "--delay", "50", *keys)

    def screenshot(self, path):
        xwd = subprocess.run(["xwd", "-root", "-silent"], env=self.env(), capture_output=True,
                             timeout=TIMEOUT, check=True).stdout
        xwd_to_png(xwd, path)
        log("screenshot", path)

    def close(self):
        self.server.terminate()
        self.server.wait(timeout=10)


def make_data_root(root, template):
    profiles = os.path.join(root, "profiles")
    os.makedirs(profiles)
    if template and os.path.isdir(template):
        shutil.copytree(template, os.path.join(profiles, os.path.basename(template)))
        # The shipped screens beside the shipped profiles, as an install has them.
        screens = os.path.join(os.path.dirname(os.path.dirname(template)), "screens")
        if os.path.isdir(screens):
            shutil.copytree(screens, os.path.join(root, "screens"))
    else:
        # The least profile: a configuration file with the engine's root node.
        os.makedirs(os.path.join(profiles, "Template_mill"))
        with open(os.path.join(profiles, "Template_mill", "config.xml"), "w") as f:
            f.write("<Engine/>\n")
    python = os.path.join(root, "python")
    os.makedirs(python)
    with open(os.path.join(python, "pythonInstallationPath"), "w") as f:
        f.write(sys.executable)
    with open(os.path.join(python, "test.py"), "w") as f:
        f.write("")


def main():
    binary, out = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    template = sys.argv[3] if len(sys.argv) > 3 else None
    os.makedirs(out, exist_ok=True)
    work = tempfile.mkdtemp(prefix="kestrin-startup-")
    display = Display()
    first = None
    try:
        data = os.path.join(work, "data")
        make_data_root(data, template)
        env = display.env()
        # Under the address sanitizer the program's own leak check cannot stop its threads at exit
        # (LeakSanitizer's fatal error ends it with 1); the unit suites check leaks.
        if "ASAN_OPTIONS" in env:
            env["ASAN_OPTIONS"] = env["ASAN_OPTIONS"] + ":detect_leaks=0"
        env.update({"KESTRIN_DATA_DIR": data, "KESTRIN_SCRIPT_PORT": "0", "TMPDIR": work,
                    "XDG_CONFIG_HOME": os.path.join(work, "config"), "HOME": work,
                    "QT_QPA_PLATFORM": "xcb", "LIBGL_ALWAYS_SOFTWARE": "1"})
        first_log = open(os.path.join(out, "kestrin-first.log"), "w")
        first = subprocess.Popen([binary], env=env, stdout=first_log, stderr=subprocess.STDOUT, cwd=work)

        main_window = wait_for(lambda: display.window("Kestrin™"), TIMEOUT, "the main window")
        log_path = os.path.join(out, "kestrin-first.log")

        def logged(text, times=1):
            first_log.flush()
            with open(log_path, errors="replace") as f:
                return f.read().count(text) >= times

        # After the configuration load the controller selection lists the built-in simulator.
        selection = wait_for(lambda: display.window("Motion Controller Selection", first.pid), TIMEOUT,
                             "the controller selection")
        # A second discovery run starts only after the first one's result has been listed.
        wait_for(lambda: logged("Discovered UDP server") and logged("discover timer event", 2), TIMEOUT,
                 "the simulator to be listed")
        time.sleep(0.5)
        display.screenshot(os.path.join(out, "01-controller-selection.png"))
        # A double click on the first row (the simulator) chooses it. The dialog stands in the middle
        # of the 1600x1000 display, its first row at (538, 375).
        display.xdotool("mousemove", "538", "375", "click", "--repeat", "2", "--delay", "80", "1")
        wait_for(lambda: logged("connection finished: \"crOk\""), TIMEOUT, "the connection to the simulator")
        time.sleep(1)
        display.screenshot(os.path.join(out, "02-connected.png"))

        # A second instance is refused with its message and exit code 1.
        second = subprocess.Popen([binary], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, cwd=work)
        box = wait_for(lambda: display.window("^Kestrin$", second.pid), TIMEOUT, "the second instance's message")
        time.sleep(0.5)
        display.screenshot(os.path.join(out, "03-second-instance.png"))
        display.press(box, "Return")
        code = second.wait(timeout=TIMEOUT)
        assert code == 1, "second instance exit code %d" % code
        assert first.poll() is None, "the first instance ended"

        # File > Quit and Yes to the close question.
        display.xdotool("mousemove", "--window", main_window, "18", "10", "click", "1")
        time.sleep(0.5)
        display.xdotool("mousemove", "--window", main_window, "47", "136", "click", "1")  # "Quit"
        question = wait_for(lambda: display.window("^Close$", first.pid), TIMEOUT, "the close question")
        time.sleep(0.5)
        display.screenshot(os.path.join(out, "04-close-question.png"))
        display.press(question, "alt+y")
        code = first.wait(timeout=TIMEOUT)
        first = None
        assert code == 0, "exit code %d" % code
        log("passed")
        return 0
    except Exception:
        display.screenshot(os.path.join(out, "failure.png"))
        raise
    finally:
        if first is not None and first.poll() is None:
            first.kill()
            first.wait()
        display.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

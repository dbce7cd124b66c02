#!/usr/bin/env python3
"""Starts the real kestrin program on a virtual X display and drives it as an operator would.

The program runs with a data root of its own (a temporary folder holding a profile), its user
settings and lock file in that folder too, and the script host on a free port. Steps: the profile
selection lists the profile, which is started (the template warning answered); the controller
selection lists the built-in simulator, which is chosen and connected; a second instance is
refused with exit code 1; a program is opened through File > Open, its name typed into the file
dialog; the E-stop button of the screen switches the machine on and its Start button runs the
program on the simulator to its end; the window is closed through File > Quit and the close
question; the program exits with 0. A screenshot of every step is saved as PNG in the output
folder.

Every wait is on a condition (a window, a log line) with a generous bound, so that a loaded
machine only makes the test slower.

Usage: startup_test.py KESTRIN_BINARY OUTPUT_FOLDER [TEMPLATE_PROFILE_FOLDER]
"""
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time
import zlib

# Bounds of the waits on the program; a pass ends each wait as soon as its condition holds.
TIMEOUT = 120
# The connection runs discovery, the connect sequence and the configuration of the controller.
CONNECT_TIMEOUT = 240

# The program run on the simulator: a short square at the feed the template's axes allow, ending
# at X10 Y0 Z-1, with the spindle and coolant words whose macros the template profile ships.
PROGRAM = """G21 G90
S1000
M3
M8
G0 X0 Y0 Z5
G1 Z-1 F600
G1 X10 F1200
G1 Y10
G1 X0
G1 Y0
G1 X10
M9
M5
M30
"""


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
        # -noreset: by default the server resets when its last client goes, and a program started
        # right after the one before it ended can find no display to connect to for that moment.
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1600x1000x24", "-nolisten", "tcp", "-noreset"],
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

    def type(self, window, text):
        """Gives the window the keyboard focus and types the text."""
        self.xdotool("windowfocus", "--sync", window, check=False)
        time.sleep(0.2)
        self.xdotool("type", "--delay", "40", text)

    def double_click(self, window, x, y):
        """A double click at (x, y) inside the window."""
        self.xdotool("mousemove", "--window", window, str(x), str(y), "click", "--repeat", "2", "--delay", "80", "1")

    def click(self, window, x, y):
        self.xdotool("mousemove", "--window", window, str(x), str(y), "click", "1")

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
        copy = os.path.join(profiles, os.path.basename(template))
        shutil.copytree(template, copy)
        # The program's log goes on to the output after the controller's configuration, which the
        # waits below read; the shipped profile switches it off there.
        config = os.path.join(copy, "config.xml")
        with open(config) as f:
            text = f.read()
        with open(config, "w") as f:
            f.write(text.replace("<debugInConsole>false</debugInConsole>", "<debugInConsole>true</debugInConsole>"))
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
        # Another test program on this machine (a second suite running at the same time) may hold
        # the simulator's port for a while: start once it is free.
        def simulator_port_free():
            probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            try:
                probe.bind(("0.0.0.0", 43123))
                return True
            except OSError:
                time.sleep(0.5)
                return False
            finally:
                probe.close()

        wait_for(simulator_port_free, CONNECT_TIMEOUT, "the simulator's UDP port 43123 to be free")
        first_log = open(os.path.join(out, "kestrin-first.log"), "w")
        first = subprocess.Popen([binary], env=env, stdout=first_log, stderr=subprocess.STDOUT, cwd=work)

        log_path = os.path.join(out, "kestrin-first.log")

        def logged(text, times=1):
            first_log.flush()
            with open(log_path, errors="replace") as f:
                return f.read().count(text) >= times

        def shot(name):
            time.sleep(0.5)
            display.screenshot(os.path.join(out, name))

        # The profile selection lists the one profile; a double click on its row starts it, and the
        # template's warning is answered.
        profiles = wait_for(lambda: display.window("Configuration Profile Selection", first.pid), TIMEOUT,
                            "the profile selection")
        shot("01-profile-selection.png")
        display.double_click(profiles, 74, 48)
        warning = wait_for(lambda: display.window("^Warning!$", first.pid), TIMEOUT, "the template warning")
        shot("02-template-warning.png")
        display.press(warning, "Return")
        main_window = wait_for(lambda: display.window("Kestrin™", first.pid), TIMEOUT, "the main window")

        # The built-in simulator answers on the product's UDP port; when another program holds it,
        # the selection would list that program's simulator, busy with its own link.
        def simulator_bound():
            if logged("UDP server could not bind"):
                raise AssertionError("the simulator's UDP port 43123 is taken by another program on this machine")
            return logged("Discovered UDP server")

        # After the configuration load the controller selection lists the built-in simulator.
        selection = wait_for(lambda: display.window("Motion Controller Selection", first.pid), TIMEOUT,
                             "the controller selection")
        # A second discovery run starts only after the first one's result has been listed.
        wait_for(lambda: simulator_bound() and logged("discover timer event", 2), TIMEOUT,
                 "the simulator to be listed")
        shot("03-controller-selection.png")

        # A double click on the first row (the simulator) chooses it and closes the selection; the
        # click is repeated while the selection stays open (a busy machine may list the row late).
        # The dialog stands in the middle of the 1600x1000 display, its first row at (538, 375).
        def choose_simulator():
            if display.window("Motion Controller Selection", first.pid) is None:
                return True
            display.xdotool("mousemove", "538", "375", "click", "--repeat", "2", "--delay", "80", "1")
            time.sleep(2)
            return display.window("Motion Controller Selection", first.pid) is None

        wait_for(choose_simulator, TIMEOUT, "the simulator to be chosen")
        wait_for(lambda: logged("connection finished: \"crOk\""), CONNECT_TIMEOUT, "the connection to the simulator")
        shot("04-connected.png")

        # A second instance is refused with its message and exit code 1.
        second = subprocess.Popen([binary], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, cwd=work)
        box = wait_for(lambda: display.window("^Kestrin$", second.pid), TIMEOUT, "the second instance's message")
        time.sleep(0.5)
        display.screenshot(os.path.join(out, "05-second-instance.png"))
        display.press(box, "Return")
        code = second.wait(timeout=TIMEOUT)
        assert code == 1, "second instance exit code %d" % code
        assert first.poll() is None, "the first instance ended"

        # File > Open, the program's full name typed into the file dialog.
        program = os.path.join(work, "square.nc")
        with open(program, "w") as f:
            f.write(PROGRAM)
        display.click(main_window, 18, 10)  # "File"
        shot("06-file-menu.png")
        display.click(main_window, 47, 36)  # "Open"
        opener = wait_for(lambda: display.window("^Open file$", first.pid), TIMEOUT, "the file dialog")
        time.sleep(0.5)
        display.type(opener, program)
        shot("07-file-dialog.png")
        # Return takes the completion the dialog offers for the typed name, if it shows one, and
        # then opens the file; it is pressed until the dialog has closed.
        def accepted():
            window = display.window("^Open file$", first.pid)
            if window is None:
                return True
            display.press(window, "Return")
            time.sleep(1)
            return display.window("^Open file$", first.pid) is None

        wait_for(accepted, TIMEOUT, "the file dialog to take the name")
        wait_for(lambda: logged("program file loaded: " + program), TIMEOUT, "the program to be loaded")
        shot("08-program-loaded.png")

        # The screen's E-stop button switches the machine out of E-stop (to Idle), its Start button
        # runs the program; the run ends in Idle again. The buttons stand in the screen's
        # "Program" row, which the 1600x1000 display shows at y = 339.
        def state_changes(old, new):
            return ("state change, old: %s new: %s" % (old, new))

        display.click(main_window, 1504, 339)  # "E-stop"
        wait_for(lambda: logged(state_changes("EStop", "Idle")), TIMEOUT, "the machine to leave E-stop")
        display.click(main_window, 1051, 339)  # "Start"
        wait_for(lambda: logged(state_changes("Idle", "Trajectory")), TIMEOUT, "the program to start")
        shot("09-program-running.png")
        wait_for(lambda: logged(state_changes("Trajectory", "Idle")), CONNECT_TIMEOUT, "the program to end")
        shot("10-program-finished.png")
        # The template's macros ran: no message about a script that could not run.
        time.sleep(1.0)
        assert display.window("^Kestrin messages", first.pid) is None, "a message box after the run"
        # Every binding the screens offer found its machine-side partner, the torch-height parts
        # and the jog-key switch included.
        assert not logged("no partner for"), "the screen adapter left a binding without its partner"
        assert not logged("connection failed:"), "a screen adapter connection failed"

        # File > Quit and Yes to the close question.
        display.xdotool("mousemove", "--window", main_window, "18", "10", "click", "1")
        time.sleep(0.5)
        display.xdotool("mousemove", "--window", main_window, "47", "136", "click", "1")  # "Quit"
        question = wait_for(lambda: display.window("^Close$", first.pid), TIMEOUT, "the close question")
        time.sleep(0.5)
        display.screenshot(os.path.join(out, "11-close-question.png"))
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

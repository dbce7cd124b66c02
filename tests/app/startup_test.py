#!/usr/bin/env python3
"""Starts the real kestrin program on a virtual X display and drives it as a new user would.

The program runs from a copy of its build folder, exactly as the build makes it (the program, its
python folder, the shipped profiles and screens, the translations; the data from the build's
untouched copy of what the program ships, since the build folder holds what a use of the program
left there): nothing is added to that folder, and the program's data root is that folder, as for a
user who runs `scripts/run.sh`. The
test sets only what a fresh user account has of its own: HOME (and with it the user settings), the
temporary folder and the display.

The first start: the profile selection lists the shipped template, which is started (its warning
answered); the Python check passes (on a machine too busy to start the interpreter within the
check's time, once after its Retry) and the configuration is loaded; the operator screen and the
controller selection appear with no message box, and the program's output holds no binding of the
screen without its partner. Through the script link (the shipped script modules) the test then
follows the machine: the built-in simulator is chosen and connected; a second instance is refused
with exit code 1; a program is opened through File > Open; the screen's E-stop and Start buttons
run it on the simulator to its end; File > Quit and the close question end the program with 0.

The start without Python: a copy of the build folder as a build on a machine without python3
leaves it (no interpreter path file) and no python3 on the search path. The Python check names the
missing interpreter in one message; once an interpreter is named (as Configuration > Set Python
Path does), Retry in that message runs the whole start in the same session. A crash of that
program then leaves a dump whose place the error output names, with no crash reporter looked for.

A screenshot of every step is saved as PNG in the output folder. Every wait is on a condition (a
window, a state read through the script link, a line of output) with a generous bound, so that a
loaded machine only makes the test slower.

After the first start, whose use set a tool and a work offset that the close saved into the
template profile, the tests of the template's tool change run from the first start's copy: they
start from the template as shipped, pass, and leave the copy as they found it. The suite's check of
the program's folder then runs on that copy (what the start, the use and the close left there is
the user's; what a test would write is named).

Usage: startup_test.py KESTRIN_BINARY OUTPUT_FOLDER BUILD_FOLDER_MANIFEST
"""
import importlib
import os
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import zlib

# Bounds of the waits on the program; a pass ends each wait as soon as its condition holds.
TIMEOUT = 180
# The connection runs discovery, the connect sequence and the configuration of the controller.
CONNECT_TIMEOUT = 300

# The product's fixed ports: the built-in simulator's UDP port and the script link's TCP port.
SIMULATOR_PORT = 43123
SCRIPT_PORT = 60000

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

# The windows the program opens on the way (with the progress windows of the screen set-up and of
# a program's load); any other named window of the program (a message box, the message
# collector) fails the start.
PROFILE_SELECTION = "Configuration Profile Selection"
TEMPLATE_WARNING = "Warning!"
MAIN_WINDOW = "Kestrin™"
CONTROLLER_SELECTION = "Motion Controller Selection"
EXPECTED_WINDOWS = {PROFILE_SELECTION, TEMPLATE_WARNING, MAIN_WINDOW, CONTROLLER_SELECTION, "Setting screen",
                    "Operation Progress", "Open file"}

# Folders of a build folder that are no part of the program a user runs: the test, benchmark and
# fuzz programs beside it.
BUILD_ONLY = re.compile(r"^(test_|bench_|fuzz_)")
# The program's data folders: what the build puts there is what the program ships.
SHIPPED_DATA = ("profiles", "python", "screens")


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


def xwd_pixels(xwd):
    """The pixel rows of an X window dump (ZPixmap) as bytes, with the width and the pixel size."""
    fields = struct.unpack(">25I", xwd[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    bits_per_pixel, bytes_per_line, ncolors = fields[11], fields[12], fields[19]
    data = xwd[header_size + 12 * ncolors:]
    step = bits_per_pixel // 8
    return [data[y * bytes_per_line:y * bytes_per_line + width * step] for y in range(height)], step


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

    def window_names(self, pid):
        """The names of the program's visible windows that have one (menus and tool tips have none)."""
        r = subprocess.run(["xdotool", "search", "--onlyvisible", "--all", "--pid", str(pid), "--name", ""],
                           env=self.env(), capture_output=True, text=True, timeout=TIMEOUT)
        names = set()
        for window in r.stdout.split():
            name = subprocess.run(["xdotool", "getwindowname", window], env=self.env(), capture_output=True,
                                  text=True, timeout=TIMEOUT).stdout.strip()
            if name:
                names.add(name)
        return names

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

    def painted(self, window):
        """True when the window shows more than one colour: a window that was never painted is one
        black (or blank) area."""
        xwd = subprocess.run(["xwd", "-id", window, "-silent"], env=self.env(), capture_output=True,
                             timeout=TIMEOUT).stdout
        if len(xwd) < 100:
            return False
        rows, step = xwd_pixels(xwd)
        first = rows[0][:step] if rows and rows[0] else b""
        return any(row != first * (len(row) // step) for row in rows)

    def screenshot(self, path):
        xwd = subprocess.run(["xwd", "-root", "-silent"], env=self.env(), capture_output=True,
                             timeout=TIMEOUT, check=True).stdout
        xwd_to_png(xwd, path)
        log("screenshot", path)

    def window_screenshot(self, window, path):
        """The window's own picture. Beside the program's OpenGL main window, the server keeps a
        dialog's contents off the root window's picture (it shows there as a black area), so a
        dialog is saved from its own window too."""
        xwd = subprocess.run(["xwd", "-id", window, "-silent"], env=self.env(), capture_output=True,
                             timeout=TIMEOUT, check=True).stdout
        xwd_to_png(xwd, path)
        log("screenshot", path)

    def close(self):
        self.server.terminate()
        self.server.wait(timeout=10)


def copy_program(build_bin, target):
    """The program's folder as the build makes it, without the test and benchmark programs: the
    programs and translations from the build's folder, the data the program ships (profiles,
    python, screens) from the build's untouched copy of them (shipped-data/ of the build folder).
    The build's folder is the data root of scripts/run.sh, so it holds what a use of the program
    left there (a tool change or offsets saved into the template, backups, profiles of the user's
    own, another interpreter chosen): the user's, not the program a new user gets. What the build's
    manifest names is copied, nothing else."""
    build = os.path.dirname(build_bin)
    shipped = os.path.join(build, "shipped-data")
    os.makedirs(target)
    with open(os.path.join(build, "build-folder-manifest.txt"), encoding="utf-8") as manifest:
        for line in manifest:
            kind, _, path = line.rstrip("\n").partition(" ")
            if not path.startswith(build_bin + os.sep):
                continue
            relative = path[len(build_bin) + 1:]
            if kind == "program" and BUILD_ONLY.match(relative):
                continue
            source = os.path.join(shipped, relative) if relative.split(os.sep)[0] in SHIPPED_DATA else path
            if not os.path.exists(source):
                continue  # not made by this build (a build of some targets only)
            os.makedirs(os.path.dirname(os.path.join(target, relative)), exist_ok=True)
            shutil.copy2(source, os.path.join(target, relative))
    return os.path.join(target, "kestrin")


def user_env(display, home, path=None):
    """The environment of a fresh user account on this display: its own HOME (and so its own user
    settings) and temporary folder; nothing of the test suite's own settings for the program."""
    env = display.env()
    for name in list(env):
        if name.startswith("KESTRIN_") or name in ("QT_QPA_PLATFORM", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                                   "XDG_CACHE_HOME", "XDG_STATE_HOME"):
            del env[name]
    tmp = os.path.join(home, "tmp")
    os.makedirs(tmp, exist_ok=True)
    env.update({"HOME": home, "TMPDIR": tmp, "LIBGL_ALWAYS_SOFTWARE": "1"})
    if path is not None:
        env["PATH"] = path
    # Under the address sanitizer the program's own leak check cannot stop its threads at exit
    # (LeakSanitizer's fatal error ends it with 1); the unit suites check leaks.
    if "ASAN_OPTIONS" in env:
        env["ASAN_OPTIONS"] = env["ASAN_OPTIONS"] + ":detect_leaks=0"
    # Under the thread sanitizer Mesa's software renderer draws without rasterizer threads of its
    # own: they hand its work over under atomics inside Mesa, which TSan does not see
    # (sanitizers/tsan.supp). Nor does it keep its shader cache on disk: the cache's writer threads
    # were reported on the barrier Mesa waits on for them, which the last thread out destroys.
    # Xlib's display lock, which TSan would hold for still taken as Xlib destroys it at the end, is
    # passed over by tests/support/tsan/xlibdisplaylock.cpp.
    if "TSAN_OPTIONS" in env:
        env["LP_NUM_THREADS"] = "0"
        env["MESA_SHADER_CACHE_DISABLE"] = "true"
    return env


def port_free(kind, port):
    probe = socket.socket(socket.AF_INET, kind)
    if kind == socket.SOCK_STREAM:
        # As the program's server binds: connections of an earlier run that linger in TIME_WAIT do
        # not keep it from listening.
        probe.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    try:
        probe.bind(("0.0.0.0", port))
        return True
    except OSError:
        time.sleep(0.5)
        return False
    finally:
        probe.close()


def wait_for_product_ports():
    # Another test program on this machine (a second suite running at the same time) may hold a
    # product port for a while: start once both are free.
    wait_for(lambda: port_free(socket.SOCK_DGRAM, SIMULATOR_PORT), CONNECT_TIMEOUT,
             "the simulator's UDP port %d to be free" % SIMULATOR_PORT)
    wait_for(lambda: port_free(socket.SOCK_STREAM, SCRIPT_PORT), CONNECT_TIMEOUT,
             "the script link's TCP port %d to be free" % SCRIPT_PORT)


class Program:
    """One run of the program with its output in a file."""

    def __init__(self, display, binary, env, cwd, output, name):
        self.display = display
        self.output = output
        self.name = name
        self.out_file = open(os.path.join(output, "kestrin-%s.log" % name), "w")
        self.log_path = self.out_file.name
        self.process = subprocess.Popen([binary], env=env, stdout=self.out_file, stderr=subprocess.STDOUT, cwd=cwd)
        self.pid = self.process.pid

    def text(self):
        self.out_file.flush()
        with open(self.log_path, errors="replace") as f:
            return f.read()

    def logged(self, text):
        return text in self.text()

    def shot(self, name):
        time.sleep(0.5)
        self.display.screenshot(os.path.join(self.output, name))

    def window(self, name):
        return self.display.window(name, self.pid)

    def check_no_message_box(self, expected=EXPECTED_WINDOWS):
        """Fails on any named window of the program that is not one of the expected ones."""
        # A name ending in "*" stands for every name that begins with the rest.
        unexpected = {n for n in self.display.window_names(self.pid) - set(expected)
                      if not any(e.endswith("*") and n.startswith(e[:-1]) for e in expected)}
        if unexpected:
            self.shot("failure-%s-message.png" % self.name)
            raise AssertionError("unexpected window(s) %s; the program's output:\n%s"
                                 % (sorted(unexpected), self.text()[-3000:]))

    def wait_for_window(self, name, timeout, expected=EXPECTED_WINDOWS):
        def shown():
            if self.process.poll() is not None:
                raise AssertionError("the program ended with %d; its output:\n%s"
                                     % (self.process.returncode, self.text()[-3000:]))
            self.check_no_message_box(expected)
            return self.window(name)

        return wait_for(shown, timeout, "the window " + name)

    def start_template_profile(self, prefix, expected=EXPECTED_WINDOWS):
        """The profile selection lists the shipped template; a double click on its row starts it,
        and the template's warning is answered. Returns the main window."""
        profiles = self.wait_for_window(PROFILE_SELECTION, TIMEOUT)
        self.shot(prefix + "-profile-selection.png")
        self.display.double_click(profiles, 74, 48)
        warning = self.wait_for_window("^" + TEMPLATE_WARNING + "$", TIMEOUT)
        self.shot(prefix + "-template-warning.png")
        self.display.press(warning, "Return")
        return self.wait_for_window(MAIN_WINDOW, TIMEOUT, expected)

    def wait_for_controller_selection(self, expected):
        """The Python check, the configuration load and the screen set-up, then the controller
        selection; no message box on the way. One exception: on a machine so busy that the
        interpreter did not start within the check's time, the check says so, and its Retry is
        the way on (once: an interpreter that never starts fails the test). Every start that
        runs the check waits this way: left unanswered, that message holds the screen's set-up
        ("Screen: -") until the wait runs out."""
        retried = []

        def selection_shown():
            if self.process.poll() is not None:
                raise AssertionError("the program ended with %d; its output:\n%s"
                                     % (self.process.returncode, self.text()[-3000:]))
            self.check_no_message_box(expected)
            box = self.window("^Python$")
            if box is not None and retried and box == retried[-1]:
                return None  # the answered message is closing
            if box is not None:
                if retried or "did not start the test script within" not in self.text():
                    self.shot("failure-%s-python.png" % self.name)
                    raise AssertionError("the Python check failed; the program's output:\n" + self.text()[-3000:])
                retried.append(box)
                log("the interpreter did not start in time on this busy machine: Retry")
                self.display.press(box, "Return")
                return None
            return self.window(CONTROLLER_SELECTION)

        return wait_for(selection_shown, TIMEOUT, "the controller selection")

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.out_file.close()


class ScriptLink:
    """The program's script link, through the script modules the build ships: what the machine
    state is, which profile, screen and program are loaded."""

    def __init__(self, program_folder):
        modules = os.path.join(program_folder, "python", "defaultScripts")
        # The test reads the program's folder and leaves nothing in it, a bytecode cache included.
        sys.dont_write_bytecode = True
        if modules not in sys.path:
            sys.path.insert(0, modules)
        os.environ.pop("KESTRIN_SCRIPT_PORT", None)
        out, err = sys.stdout, sys.stderr
        try:
            # By name: inside a class, a name with two leading underscores would be mangled.
            device = importlib.import_module("___DEVICE")
            self.device = device.Device()
        finally:
            # A connection sends what the script prints to the program's console: this test's
            # output stays its own.
            sys.stdout, sys.stderr = out, err

    def ask(self, what, *args):
        try:
            return getattr(self.device, what)(*args)
        except BaseException as e:  # the modules end a script whose connection the program closed
            raise AssertionError("the script link's %s failed: %r" % (what, e))

    def state(self):
        return self.ask("getState").name

    def close(self):
        self.device.getComm().finish()


def first_start(display, build_bin, work, out):
    """The program as a new user meets it: the build folder untouched, a fresh user account."""
    folder = os.path.join(work, "first")
    binary = copy_program(build_bin, folder)
    home = os.path.join(work, "home-first")
    os.makedirs(home)
    env = user_env(display, home)
    wait_for_product_ports()
    first = Program(display, binary, env, home, out, "first")
    link = None
    try:
        with_check = EXPECTED_WINDOWS | {"Python"}
        main_window = first.start_template_profile("01", with_check)
        first.wait_for_controller_selection(with_check)
        if first.logged("UDP server could not bind"):
            raise AssertionError("the simulator's UDP port %d is taken by another program on this machine"
                                 % SIMULATOR_PORT)
        link = ScriptLink(folder)
        assert link.ask("getProfileName") == "Template_mill"
        assert link.ask("getScreenName") == "default", link.ask("getScreenName")
        assert link.state() == "EStop", link.state()
        # Discovery lists the simulator within its first rounds; the screenshot shows the list.
        time.sleep(3)
        first.check_no_message_box()
        first.shot("02-controller-selection.png")
        selection = first.window(CONTROLLER_SELECTION)
        if selection is not None:
            display.window_screenshot(selection, os.path.join(out, "02-controller-selection-dialog.png"))

        # A double click on the first row (the simulator) chooses it and closes the selection; the
        # click is repeated while the selection stays open (a busy machine may list the row late).
        # The dialog stands in the middle of the 1600x1000 display, its first row at (538, 375).
        def choose_simulator():
            if first.window(CONTROLLER_SELECTION) is None:
                return True
            display.xdotool("mousemove", "538", "375", "click", "--repeat", "2", "--delay", "80", "1")
            time.sleep(2)
            return first.window(CONTROLLER_SELECTION) is None

        wait_for(choose_simulator, TIMEOUT, "the simulator to be chosen")
        wait_for(lambda: link.ask("isConnected"), CONNECT_TIMEOUT, "the connection to the simulator")
        first.check_no_message_box()
        first.shot("03-connected.png")

        # A second instance is refused with its message and exit code 1.
        second = subprocess.Popen([binary], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, cwd=home)
        box = wait_for(lambda: display.window("^Kestrin$", second.pid), TIMEOUT, "the second instance's message")
        time.sleep(0.5)
        display.screenshot(os.path.join(out, "04-second-instance.png"))
        display.press(box, "Return")
        code = second.wait(timeout=TIMEOUT)
        assert code == 1, "second instance exit code %d" % code
        assert first.process.poll() is None, "the first instance ended"

        # File > Open, the program's full name typed into the file dialog.
        program = os.path.join(home, "square.nc")
        with open(program, "w") as f:
            f.write(PROGRAM)
        display.click(main_window, 18, 10)  # "File"
        first.shot("05-file-menu.png")
        display.click(main_window, 47, 36)  # "Open"
        opener = wait_for(lambda: first.window("^Open file$"), TIMEOUT, "the file dialog")
        time.sleep(0.5)
        display.type(opener, program)
        first.shot("06-file-dialog.png")

        # Return takes the completion the dialog offers for the typed name, if it shows one, and
        # then opens the file; it is pressed until the dialog has closed.
        def accepted():
            window = first.window("^Open file$")
            if window is None:
                return True
            display.press(window, "Return")
            time.sleep(1)
            return first.window("^Open file$") is None

        wait_for(accepted, TIMEOUT, "the file dialog to take the name")
        wait_for(lambda: link.ask("isGcodeFileLoaded") and link.ask("getGCodeFilePath") == program, TIMEOUT,
                 "the program to be loaded")
        first.check_no_message_box()
        first.shot("07-program-loaded.png")

        # The screen's E-stop button switches the machine out of E-stop (to Idle), its Start button
        # runs the program; the run ends in Idle again. The buttons stand in the screen's
        # "Program" row, which the 1600x1000 display shows at y = 339.
        display.click(main_window, 1504, 339)  # "E-stop"
        wait_for(lambda: link.state() == "Idle", TIMEOUT, "the machine to leave E-stop")
        display.click(main_window, 1051, 339)  # "Start"
        wait_for(lambda: link.state() == "Trajectory", TIMEOUT, "the program to start")
        first.shot("08-program-running.png")
        wait_for(lambda: link.state() == "Idle", CONNECT_TIMEOUT, "the program to end")
        first.shot("09-program-finished.png")
        # The template's macros ran: no message about a script that could not run.
        time.sleep(1.0)
        first.check_no_message_box()
        # Every screen adapter connection was made (the missing partners are checked at the end).
        assert "connection failed:" not in first.text(), "a screen adapter connection failed"
        # What the profile keeps of a day's use: the tool in the spindle (as the template's tool
        # change sets it) and a work offset, saved into the profile at the close with the recent
        # file.
        link.ask("setSpindleToolNumber", 1)
        link.ask("setWorkOffset", 2, [12.5, -3.0, 0.0, 0.0, 0.0, 0.0])
        assert link.ask("getSpindleToolNumber") == 1
        link.close()
        link = None

        # File > Quit and Yes to the close question.
        display.xdotool("mousemove", "--window", main_window, "18", "10", "click", "1")
        time.sleep(0.5)
        display.xdotool("mousemove", "--window", main_window, "47", "136", "click", "1")  # "Quit"
        question = wait_for(lambda: first.window("^Close$"), TIMEOUT, "the close question")
        time.sleep(0.5)
        display.screenshot(os.path.join(out, "10-close-question.png"))
        display.press(question, "alt+y")
        code = first.process.wait(timeout=TIMEOUT)
        assert code == 0, "exit code %d" % code
        log("first start passed")
        # Every binding of the screen has its partner; the check is made once the rest has run,
        # so that a failure here still shows how the rest went.
        return [line for line in first.text().splitlines() if "no partner" in line]
    except Exception:
        display.screenshot(os.path.join(out, "failure-first.png"))
        raise
    finally:
        if link is not None:
            link.close()
        first.kill()


def copied_manifest(build_bin, manifest, folder, work):
    """The build's manifest names the files in the build's own folder: the same names in the copy."""
    copied = os.path.join(work, "copy-manifest.txt")
    with open(manifest, encoding="utf-8") as source, open(copied, "w", encoding="utf-8") as target:
        for line in source:
            kind, _, path = line.rstrip("\n").partition(" ")
            if path.startswith(build_bin + os.sep):
                path = folder + path[len(build_bin):]
            target.write("%s %s\n" % (kind, path))
    return copied


def run_folder_check(*args):
    check = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support", "check_build_folder.py")
    r = subprocess.run([sys.executable, check, *args], capture_output=True, text=True, timeout=TIMEOUT)
    return r.returncode, r.stdout + r.stderr


def build_folder_check_after_use(build_bin, manifest, folder, work):
    """The suite's check of the program's folder (ctest BuildFolderAsBuilt) after a real start, use
    and close of the program from it, here in the copy the first start used: the backup the close
    wrote and the script modules the start wrote into the template's scripts folder are the user's,
    so the check passes over them and asks for nothing to be removed, while what a test writes there
    still fails it."""
    backups = os.path.join(folder, "backup", "Template_mill")
    assert os.path.isdir(backups) and any(n.endswith(".hnprof") for n in os.listdir(backups)), \
        "no backup of the close in " + backups
    scripts = os.path.join(folder, "profiles", "Template_mill", "scripts")
    assert any(n.startswith("___") and n.endswith(".py") for n in os.listdir(scripts)), \
        "no script modules in " + scripts
    copied = copied_manifest(build_bin, manifest, folder, work)
    state = os.path.join(work, "copy-before.json")
    code, text = run_folder_check("record", folder, state)
    assert code == 0, text
    code, text = run_folder_check("check", folder, copied, state)
    assert code == 0, "the check failed after a use of the program:\n" + text
    assert "remove" not in text.lower(), text
    # A test that writes into the folder is still named.
    written = os.path.join(folder, "profiles", "config.xml")
    with open(written, "w") as f:
        f.write("<written by a test/>")
    code, text = run_folder_check("check", folder, copied, state)
    assert code == 1 and "written by the tests, not made by the build: profiles/config.xml" in text, text
    assert "remove" not in text.lower() and ".hnprof" not in text, text
    os.remove(written)
    log("the build folder's check passes after a use of the program")


def tests_after_use(build_bin, manifest, folder, work):
    """The suite's tests after a real use of the program from their folder, here the copy the first
    start used: its close saved the tool that start set into the template profile there. The tests
    of the template's tool change, which need the spindle empty as the template ships it, run from
    that folder (their program copied into it, as the suite's programs lie beside the program)
    start from the template as shipped, pass, and leave the folder as they found it."""
    saved = os.path.join(folder, "profiles", "Template_mill", "config.xml")
    shipped = os.path.join(os.path.dirname(build_bin), "shipped-data", "profiles", "Template_mill", "config.xml")
    with open(saved, encoding="utf-8") as f:
        used = f.read()
    with open(shipped, encoding="utf-8") as f:
        assert "<spindleToolNr>1</spindleToolNr>" not in f.read(), "the template ships a tool in the spindle"
    assert re.search(r"<params>.*<spindleToolNr>1</spindleToolNr>", used, re.S), \
        "the close saved no tool into " + saved
    assert "square.nc" in used, "the close saved no recent file into " + saved
    program = os.path.join(build_bin, "test_scripting")
    if not os.path.exists(program):
        log("no test_scripting in this build: the tests after a use are not run")
        return
    beside = os.path.join(folder, "test_scripting")
    try:
        os.link(program, beside)
    except OSError:
        shutil.copy2(program, beside)
    copied = copied_manifest(build_bin, manifest, folder, work)
    state = os.path.join(work, "tests-before.json")
    code, text = run_folder_check("record", folder, state)
    assert code == 0, text
    tmp = os.path.join(work, "tests-tmp")
    os.makedirs(tmp)
    env = {k: v for k, v in os.environ.items() if not k.startswith("KESTRIN_")}
    env.update({"QT_QPA_PLATFORM": "offscreen", "TMPDIR": tmp})
    run = subprocess.run([beside, "--gtest_filter=TemplateToolChange.*"], env=env, cwd=work,
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace",
                         timeout=CONNECT_TIMEOUT * 2)
    assert run.returncode == 0 and "[  PASSED  ] 2 tests." in run.stdout, \
        "the tool change's tests failed after a use of the program:\n" + run.stdout[-5000:]
    code, text = run_folder_check("check", folder, copied, state)
    assert code == 0, "the tests changed the used program's folder:\n" + text
    log("the tests start from the shipped profile after a use of the program")


def start_without_python(display, build_bin, work, out):
    """The program on a machine without python3: its build wrote no interpreter path file, and no
    python3 is on the search path."""
    folder = os.path.join(work, "nopython")
    binary = copy_program(build_bin, folder)
    path_file = os.path.join(folder, "python", "pythonInstallationPath")
    if os.path.exists(path_file):
        os.remove(path_file)
    home = os.path.join(work, "home-nopython")
    os.makedirs(home)
    # A search path without python3 (the program needs no other program on it).
    empty = os.path.join(work, "empty-path")
    os.makedirs(empty)
    env = user_env(display, home, path=empty)
    wait_for_product_ports()
    run = Program(display, binary, env, home, out, "nopython")
    try:
        expected = EXPECTED_WINDOWS | {"Python"}
        run.start_template_profile("11", expected)
        box = run.wait_for_window("^Python$", TIMEOUT, expected)
        wait_for(lambda: display.painted(box), TIMEOUT, "the Python check's message to be painted")
        run.shot("12-no-python-message.png")
        display.window_screenshot(box, os.path.join(out, "12-no-python-message-box.png"))
        # The check wrote the default interpreter, which names nothing here; the message says so.
        with open(path_file, encoding="utf-8") as f:
            default = f.read().strip()
        assert default == os.path.join(home, "AppData/Local/Programs/Python/Python36/python.exe"), default
        said = "Python check failed: The Python interpreter was not found: %s (named in %s)." % (default, path_file)
        wait_for(lambda: run.logged(said), TIMEOUT, "the check's message in the output")
        assert run.window(CONTROLLER_SELECTION) is None, "the controller selection before the check has passed"

        # The operator names an interpreter (Configuration > Set Python Path writes it so) and
        # answers Retry: the whole start runs in the same session.
        with open(path_file, "w", encoding="utf-8") as f:
            f.write(sys.executable)
        run.display.press(box, "Return")  # Retry, the default button
        run.wait_for_window(CONTROLLER_SELECTION, TIMEOUT)
        time.sleep(1)
        run.check_no_message_box()
        run.shot("13-started-after-retry.png")

        # A crash: the handler names the dump it wrote and says how to report the crash; there is
        # no crash reporter program on this platform, and none is looked for.
        os.kill(run.pid, signal.SIGSEGV)
        code = run.process.wait(timeout=TIMEOUT)
        assert code == -signal.SIGSEGV, "exit code %d after the crash" % code
        text = run.text()
        written = re.search(r"kestrin: fatal SIGSEGV, crash dump written to (\S+\.dmp)\n", text)
        assert written, "no dump named in the output:\n" + text[-3000:]
        dump = written.group(1)
        assert os.path.dirname(dump) == os.path.join(folder, "profiles", "Template_mill"), dump
        assert os.path.isfile(dump), dump
        assert "kestrin: to report the crash, send that dump file" in text, text[-3000:]
        assert "crash_reporter" not in text and "crash reporter" not in text, text[-3000:]
        log("start without Python passed")
    except Exception:
        display.screenshot(os.path.join(out, "failure-nopython.png"))
        raise
    finally:
        run.kill()


def png_file(width, height):
    """A PNG of one colour: small in its file, width x height pixels when decoded."""
    row = b"\0" + b"\x40\x80\xc0" * width
    raw = zlib.compress(row * height, 9)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", raw) + chunk(b"IEND", b""))


def resident_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def start_with_hostile_style_sheet(display, build_bin, work, out):
    """The profile's screen with a style sheet that names, through url(), a FIFO, a link to
    /dev/zero, a folder and a photo of exactly the screen's picture budget (4096 x 2048) for every
    label and button, and a second picture past that budget; FIFOs named in a sheet that a
    qproperty-styleSheet value gives and after a string a backslash continues over CR LF, and a
    small file of a 6000 x 6000 picture in sheets given that way to every label and tool button: the
    program starts to the controller selection as always, says each rule it leaves out, and stays
    well under 1 GB resident."""
    folder = os.path.join(work, "sheets")
    binary = copy_program(build_bin, folder)
    screen = os.path.join(folder, "screens", "default")
    fifo = os.path.join(screen, "pic.png")
    os.mkfifo(fifo)
    zero = os.path.join(screen, "zero.png")
    os.symlink("/dev/zero", zero)
    sub = os.path.join(screen, "folder.png")
    os.makedirs(sub)
    photo = os.path.join(screen, "photo.png")
    with open(photo, "wb") as f:
        f.write(png_file(4096, 2048))
    second = os.path.join(screen, "second.png")
    with open(second, "wb") as f:
        f.write(png_file(64, 64))
    given = os.path.join(screen, "pic_given.png")
    os.mkfifo(given)
    continued = os.path.join(screen, "pic_continued.png")
    os.mkfifo(continued)
    big = os.path.join(screen, "big6000.png")
    with open(big, "wb") as f:
        f.write(png_file(6000, 6000))
    sheet = os.path.join(screen, "colors.css")
    with open(sheet, "a") as f:
        f.write("\nQLabel { background-image: url(%s); }\n" % fifo)
        f.write("QPushButton { border-image: url(%s) 0 0 0 0; }\n" % zero)
        f.write("QToolButton { image: url(%s); }\n" % sub)
        f.write("QLabel, QPushButton, QToolButton { background-image: url(%s); }\n" % photo)
        f.write("QCheckBox { image: url(%s); }\n" % second)
        f.write('QLabel[id="posHeadAxis"] { qproperty-styleSheet: "QLabel { background-image: url(%s); }"; }\n'
                % given)
        f.write('[id="posHeadProgram"] { qproperty-text: "abc\\\r\ndef"; background-image: url(%s); }\n'
                % continued)
        f.write('QLabel { qproperty-styleSheet: "QLabel { background-image: url(%s); }"; }\n' % big)
        f.write('QToolButton { qproperty-styleSheet: "QToolButton { background: url(%s); }"; }\n' % big)
    home = os.path.join(work, "home-sheets")
    os.makedirs(home)
    env = user_env(display, home)
    wait_for_product_ports()
    run = Program(display, binary, env, home, out, "sheets")
    try:
        # The rules left out are said in the program's messages window.
        expected = EXPECTED_WINDOWS | {"Python", "Kestrin messages*"}
        started = time.monotonic()
        run.start_template_profile("21", expected)
        run.wait_for_controller_selection(expected)
        log("screen with the hostile style sheet up after %.1f s" % (time.monotonic() - started))
        run.shot("21-hostile-style-sheet.png")
        left_out = "The style sheet %s: the rule naming the picture %s is left out: "
        for name in (fifo, zero, sub, given, continued):
            said = left_out % (sheet, name) + "It is not a regular file (a folder, a device or a pipe)."
            wait_for(lambda: run.logged(said), TIMEOUT, "the message for " + name)
        for name in (second, big):
            said = left_out % (sheet, name) + "Together with the screen's other pictures"
            wait_for(lambda: run.logged(said), TIMEOUT, "the message for the picture past the budget " + name)
        assert not run.logged(left_out % (sheet, photo)), run.text()[-3000:]
        resident = resident_kib(run.pid)
        log("resident with the photo on every label and button: %d MiB" % (resident // 1024))
        assert resident < 1024 * 1024, "%d KiB resident" % resident
        log("start with a hostile style sheet passed")
    except Exception:
        display.screenshot(os.path.join(out, "failure-sheets.png"))
        raise
    finally:
        run.kill()


def main():
    binary, out = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    manifest = os.path.abspath(sys.argv[3])
    build_bin = os.path.dirname(binary)
    os.makedirs(out, exist_ok=True)
    work = tempfile.mkdtemp(prefix="kestrin-startup-")
    display = Display()
    try:
        without_partner = first_start(display, build_bin, work, out)
        tests_after_use(build_bin, manifest, os.path.join(work, "first"), work)
        build_folder_check_after_use(build_bin, manifest, os.path.join(work, "first"), work)
        start_without_python(display, build_bin, work, out)
        start_with_hostile_style_sheet(display, build_bin, work, out)
        assert not without_partner, "screen bindings without their partner:\n" + "\n".join(without_partner)
        log("passed")
        return 0
    finally:
        display.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

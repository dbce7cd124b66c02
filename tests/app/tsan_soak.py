#!/usr/bin/env python3
"""Drives the real kestrin program, built with ThreadSanitizer, through rounds of an operator's day
on the built-in simulator, so that the races between the program's threads show in TSan's reports.

Run by scripts/tsan-soak.sh, on a virtual display with a window manager
(tests/support/run-with-window-manager.sh) whose keys do not repeat: the program runs from a copy of its build folder, in a
data root and a user account of its own, exactly as tests/app/startup_test.py starts it (whose
helpers this driver uses). The template profile is started, the simulator chosen and connected,
and the screen's E-stop button enables the machine. Then, each round:

  - a program of its own (a zigzag whose length grows from round to round, with the template's
    spindle and coolant macros) is loaded over the one before: by File > Open and the file dialog
    in odd rounds, by the script link's openGCodeFile in even ones;
  - the screen's Start button runs it, its Pause button pauses it and resumes it, its Stop button
    stops it; every step is waited for through the script link's state;
  - a script moves the machine (moveToPosition and moveAxisIncremental of the script link, the
    program's Python interface) and waits for the moves to end.

At the end File > Quit and the close question end the program. TSan writes each report into
OUTPUT/tsan.<pid> (TSAN_OPTIONS log_path); the driver lists them and fails when there is one, or
when the program does not end with 0. Screenshots of every round's steps land in OUTPUT.

Usage: tsan_soak.py KESTRIN_BINARY OUTPUT_FOLDER [ROUNDS]
"""
import ctypes
import glob
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import startup_test as app  # noqa: E402

# Bounds of the waits: the program under TSan runs several times slower than its plain build.
TIMEOUT = 600

# The screen's "Program" row in the main window (window coordinates of the default screen on a
# 1600x1000 display): Start, Pause (a toggle), Stop and E-stop.
BUTTON_ROW_Y = 339
START_X, PAUSE_X, STOP_X, ESTOP_X = 1051, 1275, 1396, 1504
# The controller selection's first row (the simulator), in the dialog's own coordinates.
SELECTION_FIRST_ROW = (75, 71)


def log(*args):
    print("tsan-soak:", *args, flush=True)


class SharedDisplay(app.Display):
    """The display this driver was started on (run-with-window-manager.sh made it)."""

    def __init__(self):  # noqa: super().__init__ would start a server of its own
        self.name = os.environ["DISPLAY"]

    def close(self):
        pass

    def keys_unrepeated(self):
        """Turns the server's auto-repeat off, as `xset r off` does. On a crowded machine xdotool's
        key release can come later than the server's repeat delay, and a typed file name then comes
        out with a letter repeated (the file dialog never takes it). The setting holds while a
        client stays connected: the window manager does."""

        class KeyboardControl(ctypes.Structure):
            _fields_ = [(name, ctypes.c_int) for name in (
                "key_click_percent", "bell_percent", "bell_pitch", "bell_duration", "led", "led_mode", "key",
                "auto_repeat_mode")]

        class KeyboardState(ctypes.Structure):
            _fields_ = [("key_click_percent", ctypes.c_int), ("bell_percent", ctypes.c_int),
                        ("bell_pitch", ctypes.c_uint), ("bell_duration", ctypes.c_uint), ("led_mask", ctypes.c_ulong),
                        ("global_auto_repeat", ctypes.c_int), ("auto_repeats", ctypes.c_char * 32)]

        auto_repeat_mode_mask, auto_repeat_off = 1 << 7, 0  # KBAutoRepeatMode, AutoRepeatModeOff
        xlib = ctypes.CDLL("libX11.so.6")
        xlib.XOpenDisplay.restype = ctypes.c_void_p
        xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        xlib.XChangeKeyboardControl.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(KeyboardControl)]
        xlib.XGetKeyboardControl.argtypes = [ctypes.c_void_p, ctypes.POINTER(KeyboardState)]
        xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        connection = xlib.XOpenDisplay(self.name.encode())
        if not connection:
            raise AssertionError("cannot open display %s" % self.name)
        try:
            control = KeyboardControl(auto_repeat_mode=auto_repeat_off)
            xlib.XChangeKeyboardControl(connection, auto_repeat_mode_mask, ctypes.byref(control))
            xlib.XSync(connection, 0)
            state = KeyboardState()
            xlib.XGetKeyboardControl(connection, ctypes.byref(state))
            if state.global_auto_repeat:
                raise AssertionError("the display %s still repeats held keys" % self.name)
        finally:
            xlib.XCloseDisplay(connection)


def zigzag(round_number):
    """A program whose run lasts long enough to be paused and stopped, and whose load grows with
    the round: X between 0 and 20, Y stepping up to 20, Z at -1, within the template's travel."""
    lines = 100 + 150 * round_number
    text = ["G21 G90", "S%d" % (800 + 100 * round_number), "M3", "M8", "G0 X0 Y0 Z5", "G1 Z-1 F600"]
    for i in range(lines):
        text.append("G1 X%d Y%.3f F%d" % (20 if i % 2 == 0 else 0, 20.0 * i / lines, 900 + 10 * round_number))
    text += ["G0 Z5", "M9", "M5", "M30", ""]
    return "\n".join(text)


class Soak:
    def __init__(self, display, run, link, main_window, out):
        self.display = display
        self.run = run
        self.link = link
        self.main = main_window
        self.out = out

    def shot(self, name):
        self.run.check_no_message_box(self.expected())
        # xwd fails when a window goes while it reads the screen (a dialog closing): once more.
        for attempt in range(3):
            try:
                self.display.screenshot(os.path.join(self.out, name))
                return
            except subprocess.CalledProcessError:
                time.sleep(1)
        log("no screenshot", name)

    @staticmethod
    def expected():
        return app.EXPECTED_WINDOWS | {"Python"}

    def button(self, x):
        self.display.click(self.main, x, BUTTON_ROW_Y)

    def wait_state(self, state, what):
        app.wait_for(lambda: self.link.state() == state, TIMEOUT, what)

    def open_by_dialog(self, path):
        def dialog():
            # On a crowded machine the menu can open after the second click has gone: the menu is
            # closed again and both clicks repeated.
            self.display.click(self.main, 18, 10)  # "File"
            time.sleep(1)
            self.display.click(self.main, 47, 36)  # "Open"
            end = time.monotonic() + 30
            while time.monotonic() < end:
                window = self.run.window("^Open file$")
                if window:
                    return window
                time.sleep(0.5)
            self.display.press(self.main, "Escape")
            return None

        opener = app.wait_for(dialog, TIMEOUT, "the file dialog")
        time.sleep(0.5)
        self.display.type(opener, path)

        def accepted():
            window = self.run.window("^Open file$")
            if window is None:
                return True
            self.display.press(window, "Return")
            time.sleep(1)
            return self.run.window("^Open file$") is None

        app.wait_for(accepted, TIMEOUT, "the file dialog to take the name")

    def load(self, round_number, path):
        if round_number % 2:
            self.open_by_dialog(path)
        else:
            self.link.ask("openGCodeFile", path)
        app.wait_for(lambda: self.link.ask("isGcodeFileLoaded") and self.link.ask("getGCodeFilePath") == path,
                     TIMEOUT, "round %d's program to be loaded" % round_number)

    def round(self, n, home):
        path = os.path.join(home, "round-%02d.nc" % n)
        with open(path, "w") as f:
            f.write(zigzag(n))
        self.load(n, path)
        self.shot("r%02d-1-loaded.png" % n)
        if self.link.state() == "EStop":
            self.button(ESTOP_X)
            self.wait_state("Idle", "the machine to leave E-stop")
        self.button(START_X)
        self.wait_state("Trajectory", "round %d's program to start" % n)
        # Into the program's lines before the pause.
        app.wait_for(lambda: self.link.ask("getGCodeCurrentLineNumber") > 8, TIMEOUT,
                     "round %d's run to reach its moves" % n)
        self.shot("r%02d-2-running.png" % n)
        self.button(PAUSE_X)
        app.wait_for(lambda: self.link.ask("getTrajectoryPause"), TIMEOUT, "round %d's pause" % n)
        app.wait_for(lambda: self.link.ask("getCurrentXYZVelocity") == 0.0, TIMEOUT,
                     "round %d's pause to come to rest" % n)
        paused_at = self.link.ask("getGCodeCurrentLineNumber")
        self.shot("r%02d-3-paused.png" % n)
        self.button(PAUSE_X)
        app.wait_for(lambda: not self.link.ask("getTrajectoryPause"), TIMEOUT, "round %d's resume" % n)
        app.wait_for(lambda: self.link.ask("getGCodeCurrentLineNumber") > paused_at, TIMEOUT,
                     "round %d's run to go on after the resume" % n)
        self.shot("r%02d-4-resumed.png" % n)
        self.button(STOP_X)
        self.wait_state("Idle", "round %d's stop" % n)
        assert self.link.ask("waitForZeroVelocity", TIMEOUT), "round %d: no rest after the stop" % n
        self.shot("r%02d-5-stopped.png" % n)
        # The script's moves: to a point of the program's range, then up and down in Z.
        target = [2.0 + n, 18.0 - n, 3.0, 0.0, 0.0, 0.0]
        self.link.ask("moveToPosition", app_device().CoordMode.Program, target, 1500)
        assert self.link.ask("waitForZeroVelocity", TIMEOUT), "round %d: the scripted move did not end" % n
        self.link.ask("moveAxisIncremental", app_device().Axis.Z, 1.5, 600)
        self.link.ask("moveAxisIncremental", app_device().Axis.X, -1.0, 600)
        # A step's reply can come before its motion begins: the wait is on the point reached.
        target[0] -= 1.0
        target[2] += 1.5

        def reached():
            position = self.link.ask("getPosition", app_device().CoordMode.Machine)
            return all(abs(a - b) < 1e-3 for a, b in zip(position, target))

        app.wait_for(reached, TIMEOUT, "round %d's scripted moves to reach %s" % (n, target))
        assert self.link.ask("waitForZeroVelocity", TIMEOUT), "round %d: the scripted steps did not end" % n
        self.wait_state("Idle", "round %d's scripted moves to end" % n)
        log("round %d: paused at line %d, the script's moves ended at %s" % (n, paused_at, target))
        self.shot("r%02d-6-script-moved.png" % n)

    def quit(self):
        self.link.close()
        self.display.xdotool("mousemove", "--window", self.main, "18", "10", "click", "1")
        time.sleep(0.5)
        self.display.xdotool("mousemove", "--window", self.main, "47", "136", "click", "1")  # "Quit"
        question = app.wait_for(lambda: self.run.window("^Close$"), TIMEOUT, "the close question")
        time.sleep(0.5)
        self.display.press(question, "alt+y")
        return self.run.process.wait(timeout=TIMEOUT)


def app_device():
    return sys.modules["___DEVICE"]


def main():
    binary, out = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 10
    app.TIMEOUT = TIMEOUT
    # A developer's Ctrl-C or kill ends the program under test too (the finally below).
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    os.makedirs(out, exist_ok=True)
    for old in glob.glob(os.path.join(out, "tsan.*")) + glob.glob(os.path.join(out, "*.png")):
        os.remove(old)
    work = tempfile.mkdtemp(prefix="kestrin-tsan-soak-")
    display = SharedDisplay()
    display.keys_unrepeated()
    run = None
    code = None
    try:
        folder = os.path.join(work, "program")
        program = app.copy_program(os.path.dirname(binary), folder)
        home = os.path.join(work, "home")
        os.makedirs(home)
        env = app.user_env(display, home)
        if "TSAN_OPTIONS" not in env:
            raise SystemExit("TSAN_OPTIONS is not set: run scripts/tsan-soak.sh")
        # user_env has Mesa draw without rasterizer threads of its own (see there).
        env["TSAN_OPTIONS"] += ":log_path=" + os.path.join(out, "tsan")
        app.wait_for_product_ports()
        run = app.Program(display, program, env, home, out, "soak")
        main_window = run.start_template_profile("00", Soak.expected())
        run.wait_for_controller_selection(Soak.expected())
        link = app.ScriptLink(folder)
        assert link.state() == "EStop", link.state()
        soak = Soak(display, run, link, main_window, out)

        def choose_simulator():
            selection = run.window(app.CONTROLLER_SELECTION)
            if selection is None:
                return True
            time.sleep(3)  # discovery lists the simulator within its first rounds
            display.double_click(selection, *SELECTION_FIRST_ROW)
            time.sleep(2)
            return run.window(app.CONTROLLER_SELECTION) is None

        app.wait_for(choose_simulator, TIMEOUT, "the simulator to be chosen")
        app.wait_for(lambda: link.ask("isConnected"), TIMEOUT, "the connection to the simulator")
        soak.shot("00-connected.png")
        started = time.monotonic()
        for n in range(1, rounds + 1):
            soak.round(n, home)
            log("round %d of %d done after %.0f s, load %s" % (n, rounds, time.monotonic() - started,
                                                                 " ".join(open("/proc/loadavg").read().split()[:3])))
        code = soak.quit()
        log("the program ended with %d" % code)
    except Exception:
        display.screenshot(os.path.join(out, "failure.png"))
        if run is not None:
            log("the program's output ends:\n" + run.text()[-4000:])
        raise
    finally:
        if run is not None:
            run.kill()
        shutil.rmtree(work, ignore_errors=True)
    reports = sorted(glob.glob(os.path.join(out, "tsan.*")))
    for report in reports:
        with open(report, errors="replace") as f:
            count = f.read().count("WARNING: ThreadSanitizer:")
        log("%s: %d report(s)" % (report, count))
    if reports or code != 0:
        log("FAILED: %d report file(s), exit code %s" % (len(reports), code))
        return 1
    log("passed: %d rounds, no report" % rounds)
    return 0


if __name__ == "__main__":
    sys.exit(main())

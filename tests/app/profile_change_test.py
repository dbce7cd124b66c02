#!/usr/bin/env python3
"""The real kestrin program, driven through its whole window on a virtual X display with a window
manager (openbox), as an operator drives it: settings changed before a controller is connected,
and a second start through Configuration > Change Profile.

From a copy of the program's folder as the build makes it, a fresh user account:

1. The start with Cancel in the controller selection: the shipped template started, the selection
   cancelled; File > Quit asks the plain "Close Kestrin ?" (answered No); Configuration > Settings shows the template's values (Dereference Axes When Disabled
   or E-STOP ticked, as its config.xml has it; a picture of the page is saved), Default JOG Speed
   10 -> 25 with Return and Tab (Return opens no password dialog), the window closed: the file is
   not written yet. File > Quit and the window's close button each ask "Close Kestrin ?" with the
   word that the change is not saved (answered No). Configuration > Device Selection and the
   simulator: the connection keeps the change over the file's 10 and writes it into config.xml.
2. The second start: the main window put somewhere of the operator's own; Configuration > Change
   Profile, Yes; in the profile selection Copy, the name MyMill, Return, MyMill chosen, Start. The
   main window comes back where it was put, and the controller selection comes up usable: a double
   click on the simulator's row chooses it and the program connects with MyMill.
3. File > Quit asks the plain question now, and Yes ends the program with 0.

A screenshot of every step lands in the output folder. Every wait is on a condition with a generous
bound. The window positions used are those of the program's own windows on the 1600x1000 display.

Usage: profile_change_test.py KESTRIN_BINARY OUTPUT_FOLDER
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import startup_test as app  # noqa: E402  (the start test's program, display and script link helpers)

MAIN_WINDOW = app.MAIN_WINDOW
PROFILE_SELECTION = app.PROFILE_SELECTION
CONTROLLER_SELECTION = app.CONTROLLER_SELECTION
SETTINGS = "^Configuration$"
EXPECTED = app.EXPECTED_WINDOWS | {"Python", "Configuration", "Change profile"}

# Places inside the program's windows (the window's own coordinates).
CONFIGURATION_MENU = (89, 10)
MENU_SETTINGS = (91, 34)
MENU_CHANGE_PROFILE = (91, 59)
MENU_DEVICE_SELECTION = (91, 234)
FILE_MENU = (18, 10)
MENU_QUIT = (47, 136)
SELECTION_FIRST_ROW = (80, 86)
PROFILES_FIRST_ROW = (74, 48)
PROFILES_START = (445, 23)
PROFILES_COPY = (445, 141)
GENERAL_JOG_SPEED = (433, 218)


def log(*args):
    print("profile-change:", *args, flush=True)


class WindowManagerDisplay(app.Display):
    """The start test's virtual display, with openbox managing its windows (its files in a folder of
    the test's own, not in the user's home)."""

    def __init__(self, work):
        super().__init__()
        home = os.path.join(work, "openbox-home")
        os.makedirs(home)
        env = self.env()
        env.update({"HOME": home, "XDG_CACHE_HOME": os.path.join(home, ".cache"),
                    "XDG_CONFIG_HOME": os.path.join(home, ".config"),
                    "XDG_DATA_HOME": os.path.join(home, ".local", "share")})
        self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)

        def managing():
            r = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env(),
                               capture_output=True, text=True, timeout=app.TIMEOUT)
            return "window id" in r.stdout

        app.wait_for(managing, app.TIMEOUT, "the window manager")

    def close(self):
        self.wm.terminate()
        self.wm.wait(timeout=10)
        super().close()


def geometry(display, window):
    out = display.xdotool("getwindowgeometry", window)
    pos = re.search(r"Position: (-?\d+),(-?\d+)", out)
    size = re.search(r"Geometry: (\d+)x(\d+)", out)
    return int(pos.group(1)), int(pos.group(2)), int(size.group(1)), int(size.group(2))


def config_value(folder, profile, key):
    """The first <key> of the profile's config.xml (the settings' own, before the built-in
    defaults the file carries too)."""
    with open(os.path.join(folder, "profiles", profile, "config.xml"), encoding="utf-8") as f:
        m = re.search(r"<%s>([^<]*)</%s>" % (key, key), f.read())
    return m.group(1) if m else None


def menu_entry(display, main_window, entry):
    display.click(main_window, *CONFIGURATION_MENU)
    time.sleep(0.7)
    display.click(main_window, *entry)


def choose_simulator(run, display):
    """A double click on the selection's first row, the simulator, repeated while the selection
    stays open (a busy machine may list the row late)."""
    def chosen():
        selection = run.window(CONTROLLER_SELECTION)
        if selection is None:
            return True
        display.double_click(selection, *SELECTION_FIRST_ROW)
        time.sleep(2)
        return run.window(CONTROLLER_SELECTION) is None

    app.wait_for(chosen, app.TIMEOUT, "the simulator to be chosen")


def main():
    binary, out = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    os.makedirs(out, exist_ok=True)
    work = tempfile.mkdtemp(prefix="kestrin-profile-change-")
    display = WindowManagerDisplay(work)
    run = None
    link = None
    try:
        folder = os.path.join(work, "program")
        program = app.copy_program(os.path.dirname(binary), folder)
        home = os.path.join(work, "home")
        os.makedirs(home)
        app.wait_for_product_ports()
        run = app.Program(display, program, app.user_env(display, home), home, out, "profile-change")
        shot = lambda name: run.shot("pc-" + name)  # noqa: E731

        # 1. The template started, the controller selection cancelled.
        main_window = run.start_template_profile("pc-01", EXPECTED)
        selection = run.wait_for_controller_selection(EXPECTED)
        link = app.ScriptLink(folder)
        display.press(selection, "Escape")
        app.wait_for(lambda: run.window(CONTROLLER_SELECTION) is None, app.TIMEOUT, "the selection to close")
        shot("02-cancelled.png")

        # Nothing changed yet: File > Quit asks the plain question; No keeps the program.
        def ask_close(way, answer, picture):
            if way == "file-quit":
                display.click(main_window, *FILE_MENU)
                time.sleep(0.7)
                display.click(main_window, *MENU_QUIT)
            else:
                display.press(main_window, "alt+F4")
            question = app.wait_for(lambda: run.window("^Close$"), app.TIMEOUT, "the close question")
            time.sleep(0.5)
            display.window_screenshot(question, os.path.join(out, picture))
            asked = geometry(display, question)
            display.press(question, answer)
            return asked

        plain = ask_close("file-quit", "alt+n", "pc-02-close-unchanged.png")
        app.wait_for(lambda: run.window("^Close$") is None, app.TIMEOUT, "the close question to go")
        assert run.process.poll() is None, "the program ended on No"

        # Settings before a connection: the template's values; Default JOG Speed 10 -> 25.
        assert config_value(folder, "Template_mill", "defaultJogSpeed") == "10"
        assert config_value(folder, "Template_mill", "dereferenceEnable") == "true"
        menu_entry(display, main_window, MENU_SETTINGS)
        settings = run.wait_for_window(SETTINGS, app.TIMEOUT, EXPECTED)
        time.sleep(1)
        display.window_screenshot(settings, os.path.join(out, "pc-03-settings-before-connection.png"))
        display.xdotool("mousemove", "--window", settings, str(GENERAL_JOG_SPEED[0]), str(GENERAL_JOG_SPEED[1]),
                        "click", "--repeat", "3", "--delay", "60", "1")
        time.sleep(0.3)
        display.xdotool("type", "--delay", "60", "25")
        display.xdotool("key", "Return")
        time.sleep(1)
        # Return ended the field's edit: no password dialog, no other window.
        run.check_no_message_box(EXPECTED)
        assert run.window("Set new configuration password") is None, "Return opened the password dialog"
        display.xdotool("key", "Tab")
        display.window_screenshot(settings, os.path.join(out, "pc-04-settings-edited.png"))
        display.press(settings, "Escape")
        app.wait_for(lambda: run.window(SETTINGS) is None, app.TIMEOUT, "the settings window to close")
        # No controller has been connected: the file is not written yet.
        assert config_value(folder, "Template_mill", "defaultJogSpeed") == "10"

        # Closing now would leave the change unsaved: File > Quit and the close button ask with
        # that said under "Close Kestrin ?" (a taller box than the plain question at the end);
        # No keeps the program.
        for way in ("file-quit", "close-button"):
            unsaved = ask_close(way, "alt+n", "pc-04-close-unsaved-%s.png" % way)
            assert unsaved[3] > plain[3], "%s: the question (%s) is no taller than the plain one (%s)" % (
                way, unsaved, plain)
            app.wait_for(lambda: run.window("^Close$") is None, app.TIMEOUT, "the close question to go")
            assert run.process.poll() is None, "the program ended on No"
        log("the close question tells of the unsaved change")

        # The simulator through Configuration > Device Selection: the change survives the
        # connection's read of the file and is written into it.
        menu_entry(display, main_window, MENU_DEVICE_SELECTION)
        run.wait_for_window(CONTROLLER_SELECTION, app.TIMEOUT, EXPECTED)
        time.sleep(3)
        choose_simulator(run, display)
        app.wait_for(lambda: link.ask("isConnected"), app.CONNECT_TIMEOUT, "the connection to the simulator")
        app.wait_for(lambda: config_value(folder, "Template_mill", "defaultJogSpeed") == "25", app.TIMEOUT,
                     "the change to reach config.xml")
        run.check_no_message_box(EXPECTED)
        shot("05-connected.png")
        log("a change made before the connection is kept and saved")

        # 2. The window where the operator wants it, then Configuration > Change Profile.
        display.xdotool("windowsize", main_window, "1100", "700")
        time.sleep(0.5)
        display.xdotool("windowmove", main_window, "200", "120")
        app.wait_for(lambda: geometry(display, main_window)[2:] == (1100, 700), app.TIMEOUT, "the window's size")
        time.sleep(1)
        placed = geometry(display, main_window)
        menu_entry(display, main_window, MENU_CHANGE_PROFILE)
        question = run.wait_for_window("^Change profile$", app.TIMEOUT, EXPECTED)
        time.sleep(0.5)
        display.press(question, "alt+y")
        profiles = run.wait_for_window(PROFILE_SELECTION, app.TIMEOUT, EXPECTED)
        time.sleep(1)
        shot("06-profile-selection.png")

        # Copy the template as MyMill, choose it and Start.
        display.click(profiles, *PROFILES_FIRST_ROW)
        time.sleep(0.5)
        display.click(profiles, *PROFILES_COPY)
        time.sleep(1)
        display.xdotool("key", "ctrl+a")
        display.xdotool("type", "--delay", "50", "MyMill")
        display.xdotool("key", "Return")
        app.wait_for(lambda: os.path.isfile(os.path.join(folder, "profiles", "MyMill", "config.xml")), app.TIMEOUT,
                     "the copy MyMill")
        time.sleep(1)
        display.window_screenshot(profiles, os.path.join(out, "pc-07-profile-copied.png"))
        display.click(profiles, *PROFILES_FIRST_ROW)  # MyMill sorts first
        time.sleep(0.5)
        display.click(profiles, *PROFILES_START)
        selection = run.wait_for_controller_selection(EXPECTED)
        time.sleep(3)
        shot("08-second-start.png")
        display.window_screenshot(selection, os.path.join(out, "pc-08-second-start-selection.png"))
        assert link.ask("getProfileName") == "MyMill", link.ask("getProfileName")
        # Back where the operator had put it, not at the first start's full size.
        back = geometry(display, main_window)
        assert back == placed, "the window came back at %s, it was at %s" % (back, placed)
        # The selection is usable: its row takes the double click and the program connects.
        choose_simulator(run, display)
        app.wait_for(lambda: link.ask("isConnected"), app.CONNECT_TIMEOUT, "the connection with MyMill")
        run.check_no_message_box(EXPECTED)
        shot("09-connected-with-mymill.png")
        assert config_value(folder, "MyMill", "defaultJogSpeed") == "25"
        log("the second start through Change Profile connects")
        link.close()
        link = None

        # 3. File > Quit and Yes.
        # Connected, every change saved: the plain question.
        connected = ask_close("file-quit", "alt+y", "pc-10-close-connected.png")
        assert connected[3] == plain[3], "the question connected (%s) is not the plain one (%s)" % (connected, plain)
        code = run.process.wait(timeout=app.TIMEOUT)
        assert code == 0, "exit code %d" % code
        log("passed")
        return 0
    except Exception:
        display.screenshot(os.path.join(out, "pc-failure.png"))
        if run is not None:
            log("the program's output:\n" + run.text()[-3000:])
        raise
    finally:
        if link is not None:
            link.close()
        if run is not None:
            run.kill()
        display.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

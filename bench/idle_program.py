#!/usr/bin/env python3
"""The whole program standing idle: the processor time each of its threads takes.

Starts the real kestrin from a copy of the build folder (as scripts/run.sh leaves it) with a fresh
HOME, on the display this script is given (run it under xvfb-run, see docs/benchmarks.md), picks
the shipped template profile and connects the built-in simulator, as large_program_load.py does.
With nothing loaded and nobody at it (the script link closed), it lets the program settle, then
reads /proc for the measured time and reports each thread's share of a core, the main thread (the
window's) first. Goal: the main thread below 2 % of a core.

Usage: idle_program.py BUILD_BIN_FOLDER OUTPUT_FOLDER [--settle SECONDS] [--seconds SECONDS]
       [--perf FILE]
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "app"))
import startup_test as st  # noqa: E402  (the start-up test's display, program and script link helpers)
from large_program_load import ExistingDisplay, end_program, quit_program, thread_times  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build_bin")
    parser.add_argument("out")
    parser.add_argument("--settle", type=float, default=10.0, help="seconds left to the program after the connect")
    parser.add_argument("--seconds", type=float, default=30.0, help="seconds measured")
    parser.add_argument("--perf", default="", help="record the main thread with perf into this file meanwhile")
    args = parser.parse_args()
    out = os.path.abspath(args.out)
    os.makedirs(out, exist_ok=True)

    display = ExistingDisplay()
    work = tempfile.mkdtemp(prefix="kestrin-idle-")
    folder = os.path.join(work, "program")
    binary = st.copy_program(os.path.abspath(args.build_bin), folder)
    home = os.path.join(work, "home")
    os.makedirs(home)
    env = st.user_env(display, home)
    st.wait_for_product_ports()
    kestrin = st.Program(display, binary, env, home, out, "idle")
    link = None
    try:
        main_window = kestrin.start_template_profile("idle", st.EXPECTED_WINDOWS | {"Python"})

        def selection_shown():
            # On a busy machine the Python check may not see the interpreter start in its time:
            # its Retry is the way on.
            box = kestrin.window("^Python$")
            if box is not None:
                display.press(box, "Return")
                time.sleep(2)
                return None
            return kestrin.window(st.CONTROLLER_SELECTION)

        st.wait_for(selection_shown, st.TIMEOUT * 2, "the controller selection")
        link = st.ScriptLink(folder)
        time.sleep(3)

        def choose_simulator():
            selection = kestrin.window(st.CONTROLLER_SELECTION)
            if selection is None:
                return True
            display.xdotool("mousemove", "--window", selection, "66", "86", "click", "--repeat", "2", "--delay",
                            "80", "1")
            time.sleep(2)
            return kestrin.window(st.CONTROLLER_SELECTION) is None

        st.wait_for(choose_simulator, st.TIMEOUT, "the simulator to be chosen")
        st.wait_for(lambda: link.ask("isConnected"), st.CONNECT_TIMEOUT, "the connection to the simulator")
        assert not link.ask("isGcodeFileLoaded"), "a program is loaded"
        link.close()
        link = None
        # The pointer away from the window: nothing hovers.
        display.xdotool("mousemove", "0", "0")
        time.sleep(args.settle)
        kestrin.shot("idle-01-connected.png")

        perf = None
        if args.perf:
            perf = subprocess.Popen(["perf", "record", "-F", "999", "--call-graph", "dwarf", "-t", str(kestrin.pid),
                                     "-o", args.perf], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        load_before = open("/proc/loadavg").read().split()[:3]
        before = thread_times(kestrin.pid)
        start = time.monotonic()
        time.sleep(args.seconds)
        after = thread_times(kestrin.pid)
        spent_wall = time.monotonic() - start
        load = open("/proc/loadavg").read().split()[:3]
        if perf is not None:
            perf.send_signal(2)
            perf.wait(timeout=120)
        kestrin.shot("idle-02-after.png")
        assert kestrin.process.poll() is None, "the program ended"

        print("load average before/after: %s / %s" % (" ".join(load_before), " ".join(load)))
        print("idle for %.1f s, connected to the built-in simulator, nothing loaded" % spent_wall)
        rows = []
        for tid, (name, secs) in after.items():
            spent = secs - before.get(tid, (name, secs))[1]
            rows.append((tid == kestrin.pid, spent, tid, name))
        rows.sort(key=lambda r: (not r[0], -r[1]))
        total = sum(r[1] for r in rows)
        print("whole process: %.2f %% of a core" % (100 * total / spent_wall))
        for is_main, spent, tid, name in rows:
            if is_main or spent > 0:
                label = "main thread (%s)" % name if is_main else name
                print("  %-32s %6d %6.2f %% of a core" % (label, tid, 100 * spent / spent_wall))
        # File > Quit and Yes to the close question.
        quit_program(display, main_window, kestrin)
    finally:
        end_program(kestrin, link, work)
    return 0


if __name__ == "__main__":
    sys.exit(main())

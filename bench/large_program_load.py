#!/usr/bin/env python3
"""The whole program with a large program loaded: memory and the operator's wait.

Starts the real kestrin from a copy of the build folder (as scripts/run.sh leaves it) with a fresh
HOME, on the display this script is given (run it under xvfb-run, see docs/benchmarks.md), picks
the shipped template profile, connects the built-in simulator, and opens the program through
File > Open as the operator does (xdotool). It reports:

- VmRSS and VmHWM of the process before and after the load, and the growth per program line;
- the time from the file chosen (the file dialog's Return) to the progress window's end, to the
  last change of the path view's and the G-code list's areas on the screen (the view and the
  list ready), and to the last change of the whole screen (the run-time estimate shown);
- when the GUI thread ran its last busy sample after the load;
- processor time of every thread of the process during the load, by thread name.

Usage: large_program_load.py BUILD_BIN_FOLDER PROGRAM_FILE OUTPUT_FOLDER [--wrap "heaptrack -o FILE"]
       [--settle SECONDS]
       [--perf FILE]
       [--cores 13,14 [--busy N]] [--clicks] [--run SECONDS [--pause SECONDS]]

With --busy, N busy loops run on the program's cores in the program's session (its scheduling
group) from the connection on, as other programs of the same desktop session do; --run prints the
time from the Start's click to the machine's Trajectory state, the window's pictures over the path
view and each thread's processor time (and the X server's) during the run; --pause then presses
the screen's Pause and measures the same over the pause.

The program file is the 300,000-line surfacing program that bench_interpreter writes:
KESTRIN_BENCH_PROGRAMS=<folder> build/bin/bench_interpreter.
"""
import argparse
import contextlib
import hashlib
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "app"))
import startup_test as st  # noqa: E402  (the start-up test's display, program and script link helpers)
import inputdelay  # noqa: E402  (the main window's delay for input, measured through the X server)

# Areas of the template profile's default screen on a 1366x768 display (x, y, width, height), in
# the display's coordinates: the path view and the G-code list (without their frames).
VIEW_AREA = (20, 70, 780, 342)
LIST_AREA = (20, 430, 770, 230)
# The same screen's buttons and the two cells the click probe selects by turns (the X column of the
# offset table's first two rows, above their text), in the main window's own coordinates with a
# window manager's frame around it.
START_BUTTON = (877, 330)
PAUSE_BUTTON = (1079, 330)
STOP_BUTTON = (1180, 330)
ESTOP_BUTTON = (1281, 330)
CLICK_TARGETS = ((969, 626), (969, 657))
# The bottom of the 1366x768 display, where the main window's status bar stands, and the colour of
# its Start notice (the style sheet's "orange").
STATUS_BAR_AREA = (0, 700, 1366, 68)
START_NOTICE_COLOUR = (255, 165, 0)
# The offset table with its headers, which show the selected cell's row and column too.
OFFSET_TABLE = (818, 600, 522, 102)
TICK = os.sysconf("SC_CLK_TCK")


class ExistingDisplay(st.Display):
    """The display this script runs on (xvfb-run's), not a server of its own."""

    def __init__(self):  # pylint: disable=super-init-not-called
        self.name = os.environ["DISPLAY"]
        self.server = None

    def close(self):
        pass


def cores_list(text):
    """The cores of a list as taskset -c takes it (0,1 or 12-13)."""
    cores = set()
    for part in text.split(","):
        first, _, last = part.partition("-")
        cores.update(range(int(first), int(last or first) + 1))
    return cores


def status(pid):
    values = {}
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            key, _, rest = line.partition(":")
            if key in ("VmRSS", "VmHWM"):
                values[key] = int(rest.split()[0]) * 1024
    return values


def thread_stats(pid):
    """Every thread's stat line: {tid: (name, the fields after the name)}."""
    stats = {}
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/stat" % (pid, tid)) as f:
                stat = f.read()
        except OSError:
            continue
        stats[int(tid)] = (stat[stat.index("(") + 1:stat.rindex(")")], stat[stat.rindex(")") + 2:].split())
    return stats


def thread_times(pid):
    """Processor time (s) of every thread: {tid: (name, seconds)}."""
    return {tid: (name, (int(fields[11]) + int(fields[12])) / TICK)
            for tid, (name, fields) in thread_stats(pid).items()}


_POLICIES = {0: "", 1: "fifo", 2: "rr", 3: "batch", 5: "idle"}


def thread_classes(pid):
    """How each thread is scheduled, as the kernel holds it: {tid: "nice 19", "rr 5", "idle" or ""
    for the ordinary class at nice 0}."""
    classes = {}
    for tid, (_, fields) in thread_stats(pid).items():
        nice, rt, policy = int(fields[16]), int(fields[37]), int(fields[38])
        text = _POLICIES.get(policy, str(policy))
        if policy in (1, 2):
            text += " %d" % rt
        elif policy != 5 and nice != 0:
            text = (text + " nice %d" % nice).strip()
        classes[tid] = text
    return classes


def process_time(pid):
    with open("/proc/%d/stat" % pid) as f:
        stat = f.read()
    fields = stat[stat.rindex(")") + 2:].split()
    return (int(fields[11]) + int(fields[12])) / TICK


def grab(display):
    """The screen's dump; tried again when xwd fails (now and then it does, as a window comes or
    goes under it)."""
    for _ in range(20):
        r = subprocess.run(["xwd", "-root", "-silent"], env=display.env(), capture_output=True)
        if r.returncode == 0:
            return r.stdout
        time.sleep(0.05)
    raise AssertionError("xwd failed: %s" % r.stderr.decode(errors="replace"))


def area_hash(xwd, area):
    rows, step = st.xwd_pixels(xwd)
    x, y, w, h = area
    digest = hashlib.sha1()
    for row in rows[y:y + h]:
        digest.update(row[x * step:(x + w) * step])
    return digest.hexdigest()


def screen_hash(xwd, left_out):
    """The whole screen's picture but the area `left_out` (x, y, w, h, or None): what the click
    probe changes is no change of the program's. Only the pixels: the dump's colour table differs
    from one dump to the next now and then (entries xwd leaves unset), with the same picture."""
    rows, step = st.xwd_pixels(xwd)
    if left_out is None:
        digest = hashlib.sha1()
        for row in rows:
            digest.update(row)
        return digest.hexdigest()
    x, y, w, h = left_out
    digest = hashlib.sha1()
    for n, row in enumerate(rows):
        if y <= n < y + h:
            digest.update(row[:x * step])
            digest.update(row[(x + w) * step:])
        else:
            digest.update(row)
    return digest.hexdigest()


def open_program(display, kestrin, main_window, program, view_area, list_area, settle, probe=None, probe_area=None):
    """File > Open of the program, watched until the screen has been still for `settle` seconds
    after the progress window went (the click probe's area, `probe_area`, left out). Returns the
    moments (time.monotonic()) the figures need."""
    # The probe leaves the pointer to the menu's clicks and the typing into the file dialog, and
    # clicks again once the dialog has gone (a click meanwhile would meet the modal dialog).
    if probe is not None:
        probe.pause()
    display.click(main_window, 18, 10)  # "File"
    display.click(main_window, 47, 36)  # "Open"
    opener = st.wait_for(lambda: kestrin.window("^Open file$"), st.TIMEOUT, "the file dialog")
    time.sleep(0.5)
    display.type(opener, program)
    time.sleep(0.5)
    # The file is chosen when the Return that the dialog takes as its accept has been sent. A
    # first Return may only take the completion the dialog offers for the typed name: while the
    # dialog stays open with no load under way, Return is pressed again and the time restarts.
    display.press(opener, "Return")
    chosen = time.monotonic()
    # Watch the screen, the progress window and the GUI thread until the screen has been still
    # for the settle time after the progress window went.
    samples = []
    last_view = last_list = last_screen = None
    progress_seen = progress_gone = dialog_gone = None
    bars_first = bars_moved = None
    prev = None
    still_since = None
    main_cpu = []
    busy = {}
    last_times = {tid: secs for tid, (_, secs) in thread_times(kestrin.pid).items()}
    while True:
        now = time.monotonic()
        xwd = grab(display)
        h_view = area_hash(xwd, view_area) if view_area[2] else None
        h_list = area_hash(xwd, list_area) if list_area[2] else None
        h_screen = screen_hash(xwd, probe_area)
        progress_window = kestrin.window("^Operation Progress$")
        progress = progress_window is not None
        if progress and bars_moved is None:
            # The progress window's own picture (beside the OpenGL main window the root's picture
            # shows a dialog black): its first change is the first bar that moved.
            picture = subprocess.run(["xwd", "-id", progress_window, "-silent"], env=display.env(),
                                     capture_output=True).stdout
            if len(picture) > 100:
                digest = hashlib.sha1(picture).hexdigest()
                if bars_first is None:
                    bars_first = digest
                elif digest != bars_first:
                    bars_moved = now
        if dialog_gone is None:
            dialog = kestrin.window("^Open file$")
            if dialog is None:
                dialog_gone = now
                if probe is not None:
                    probe.resume()
        if dialog_gone is None and progress_seen is None and not progress and now - chosen > 1.5:
            if dialog is not None:
                display.press(dialog, "Return")
                chosen = time.monotonic()
                continue
        if progress and progress_seen is None:
            progress_seen = now
        if not progress and progress_seen is not None and progress_gone is None:
            progress_gone = now
        t = thread_times(kestrin.pid)
        main_cpu.append((now, t.get(kestrin.pid, ("", 0.0))[1]))
        # When each kind of thread first and last ran during the watch.
        ran = {}
        for tid, (name, secs) in t.items():
            key = "GUI (main thread)" if tid == kestrin.pid else name
            if secs > last_times.get(tid, secs):
                ran[key] = True
        for key in ran:
            busy.setdefault(key, [now, now])[1] = now
        last_times = {tid: secs for tid, (_, secs) in t.items()}
        if prev is not None:
            if h_view != prev[0]:
                last_view = now
            if h_list != prev[1]:
                last_list = now
            if h_screen != prev[2]:
                last_screen = now
                still_since = now
        prev = (h_view, h_list, h_screen)
        samples.append(now)
        if still_since is None:
            still_since = now
        if progress_gone is not None and now - still_since > settle and now - progress_gone > settle:
            break
        if now - chosen > 600:
            raise AssertionError("the screen did not settle within 600 s")
    # The GUI thread's last busy sample: the end of the last sample interval in which it ran
    # more than a fifth of the interval. Samples later than a second after the screen's last
    # change are the idle program's.
    gui_busy_end = None
    horizon = (last_screen if last_screen is not None else main_cpu[-1][0]) + 1
    for (t0, c0), (t1, c1) in zip(main_cpu, main_cpu[1:]):
        if c1 - c0 > 0.2 * (t1 - t0) and t1 < horizon:
            gui_busy_end = t1
    return {"chosen": chosen, "dialog_gone": dialog_gone, "progress_seen": progress_seen,
            "progress_gone": progress_gone, "last_view": last_view, "last_list": last_list,
            "last_screen": last_screen, "gui_busy_end": gui_busy_end, "bars_moved": bars_moved,
            "busy": busy, "samples": len(samples),
            "sample_ms": 1000 * (samples[-1] - samples[0]) / max(1, len(samples) - 1)}


def rotation_frames(display, main_window, origin, view_area, seconds, probe):
    """The path view rotated by a left drag over it: the time from one frame to the next as the
    window puts the view's pictures on the screen (the X server's damage reports of the view's
    area), which is the window's answer to the drag's input; the click probe waits meanwhile."""
    x, y, w, h = view_area
    recorder = inputdelay.FrameRecorder(display.name, main_window, view_area).start()
    if probe is not None:
        probe.pause()
    started = time.monotonic()
    inputdelay.drag(display.name, (origin[0] + x + w // 3, origin[1] + y + h // 2), seconds)
    ended = time.monotonic()
    if probe is not None:
        probe.resume()
    time.sleep(0.5)
    recorder.stop()
    if recorder.error:
        print("frame recorder:", recorder.error)
        return
    # The first half second is the drag's start (a press, the first moves).
    frames = [t for t in recorder.frames if started + 0.5 <= t <= ended]
    intervals = sorted(b - a for a, b in zip(frames, frames[1:]))

    def at(q):
        return 1000 * intervals[min(len(intervals) - 1, int(len(intervals) * q))] if intervals else float("nan")

    print("rotation by a left drag over the path view for %.0f s: %d frames (%.1f a second); frame to frame median "
          "%.1f ms, 95th percentile %.1f ms, longest %.1f ms"
          % (seconds, len(frames), len(frames) / max(1e-9, ended - started - 0.5), at(0.5), at(0.95), at(1.0)))


def quit_program(display, main_window, kestrin):
    """File > Quit and Yes to the close question, as the operator ends the program."""
    display.click(main_window, 18, 10)
    time.sleep(0.5)
    display.click(main_window, 47, 136)
    question = st.wait_for(lambda: kestrin.window("^Close$"), st.TIMEOUT, "the close question")
    time.sleep(0.5)
    display.press(question, "alt+y")
    kestrin.process.wait(timeout=600)


def end_program(kestrin, link, work):
    """Whatever happened: the script link closed, the program ended, its folder removed."""
    if link is not None:
        link.close()
    if kestrin.process.poll() is None:
        kestrin.process.terminate()
        try:
            kestrin.process.wait(timeout=60)
        except subprocess.TimeoutExpired:
            kestrin.process.kill()
            kestrin.process.wait()
    kestrin.out_file.close()
    shutil.rmtree(work, ignore_errors=True)


def report_clicks(probe, t0, t1, what, zero):
    """The clicks sent from t0 to t1: how long each took to show, the late ones by the time they
    were sent (seconds from `zero`)."""
    probes = probe.probes_between(t0, t1)
    if not probes:
        print("  no click answered %s" % what)
        return
    n, median, p95, largest = inputdelay.summary([d for _, d, _ in probes])
    over = [p for p in probes if p[1] > 0.5]
    unanswered = [p for p in probe.unanswered if t0 <= p[0] <= t1]
    print("  clicks %s (%d): press to the click shown on the screen median %.0f ms, 95th percentile %.0f ms, "
          "largest %.0f ms; over 500 ms: %d; not shown within %.0f s: %d; the probe's longest gap between reads "
          "%.0f ms" % (what, n, 1000 * median, 1000 * p95, 1000 * largest, len(over), probe.timeout,
                       len(unanswered), 1000 * max(g for _, _, g in probes)))
    late = [(sent - zero, delay) for sent, delay, _ in probes if delay > 0.25]
    if late:
        print("  clicks over 250 ms (sent at, delay): " + ", ".join("%.1f s: %.0f ms" % (t, 1000 * d)
                                                                     for t, d in late))


def print_thread_times(pid, before, after, busy=None, since=None):
    """Processor time by thread name (and how the threads are scheduled, when not as ordinary
    threads: "idle", a real-time class, a nice value)."""
    by_name = {}
    classes = thread_classes(pid)
    for tid, (name, secs) in after.items():
        spent = secs - before.get(tid, (name, 0.0))[1]
        key = "GUI (main thread)" if tid == pid else name
        if classes.get(tid):
            key += " [%s]" % classes[tid]
        by_name[key] = by_name.get(key, 0.0) + spent
    for name, secs in sorted(by_name.items(), key=lambda kv: -kv[1]):
        if secs >= 0.05:
            if busy is not None:
                first, last = busy.get(name.split(" [")[0], (None, None))
                print("    %-28s %6.2f s   ran from %s to %s" % (name, secs, since(first), since(last)))
            else:
                print("    %-28s %6.2f s" % (name, secs))


def wait_state(link, state, timeout, what):
    """Polls the machine's state through the script link every 50 ms (finer than st.wait_for's
    steps: the Start's figure is the time to this state)."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if link.state() == state:
            return time.monotonic()
        time.sleep(0.05)
    raise AssertionError("timed out waiting for " + what)


def x_server_time(display):
    """Processor time (s) of the display's X server and window manager, when they are the script's
    own (--cores); None otherwise."""
    if getattr(display, "server", None) is None:
        return None
    return process_time(display.server.pid) + process_time(display.wm.pid)


def measure_phase(display, kestrin, main_window, view_area, seconds, probe, what, shot):
    """`seconds` of what the machine does now, the click probe at work: the window's pictures over
    the path view, whether the view's area changed between the phase's first and last picture, the
    clicks, each thread's processor time and the X server's."""
    recorder = inputdelay.FrameRecorder(display.name, main_window, view_area).start()
    origin = inputdelay.window_origin(display.name, main_window)
    view_on_screen = (origin[0] + view_area[0], origin[1] + view_area[1]) + view_area[2:]
    first_view = area_hash(grab(display), view_on_screen)
    started = time.monotonic()
    threads_before = thread_times(kestrin.pid)
    process_before = process_time(kestrin.pid)
    x_before = x_server_time(display)
    load_before = open("/proc/loadavg").read().split()[:3]
    if probe is not None:
        probe.resume()
    time.sleep(seconds)
    if probe is not None:
        probe.pause()
    ended = time.monotonic()
    threads_after = thread_times(kestrin.pid)
    process_after = process_time(kestrin.pid)
    x_after = x_server_time(display)
    recorder.stop()
    last_view = area_hash(grab(display), view_on_screen)
    kestrin.shot(shot)
    print("%s: %.0f s (load average at its start %s)" % (what, ended - started, " ".join(load_before)))
    if probe is not None:
        report_clicks(probe, started, ended, what, started)
    frames = [t for t in recorder.frames if started <= t <= ended]
    intervals = sorted(b - a for a, b in zip(frames, frames[1:]))
    # The OpenGL window is composed whole: a click's repaint puts the view's area on the screen
    # again too, so these are the view's own frames and the window's other repaints.
    print("  the window's pictures over the path view: %d (%.1f a second)%s; the view's area %s between the "
          "phase's first and last screen"
          % (len(frames), len(frames) / (ended - started),
             "; from one to the next median %.0f ms, longest %.0f ms"
             % (1000 * intervals[len(intervals) // 2], 1000 * intervals[-1]) if intervals else "",
             "the same" if first_view == last_view else "changed"))
    spent = process_after - process_before
    print("  processor time of the process: %.2f s (%.0f %% of a core)" % (spent, 100 * spent / (ended - started)))
    if x_before is not None:
        print("  processor time of the X server and the window manager: %.2f s" % (x_after - x_before))
    print("  processor time by thread:")
    print_thread_times(kestrin.pid, threads_before, threads_after)


def run_program(display, kestrin, link, main_window, view_area, seconds, probe, pause=0.0):
    """The loaded program run on the simulator as the operator runs it: the screen's E-stop
    button (out of E-stop), its Start button, `seconds` of the run with the click probe at work,
    with `pause` the screen's Pause button and that many seconds of the pause, then its Stop
    button and E-stop again. Prints the time from the Start's click to the machine in its
    Trajectory state (the Start rebuilds the program and stops the run-time estimate first), and
    for the run and the pause the clicks, the window's pictures over the path view and each
    thread's processor time."""
    if probe is not None:
        probe.pause()
    display.click(main_window, *ESTOP_BUTTON)
    st.wait_for(lambda: link.state() == "Idle", st.TIMEOUT, "the machine to leave E-stop")
    # The pointer rests on Start before the click, as an operator's hand does (the button's hover
    # picture comes before the click then, not with it).
    display.xdotool("mousemove", "--window", main_window, str(START_BUTTON[0]), str(START_BUTTON[1]))
    time.sleep(1)
    notice = inputdelay.ColourWatch(display.name, STATUS_BAR_AREA, START_NOTICE_COLOUR).start()
    progress = WindowWatch(kestrin, "^Operation Progress$").start()
    clicked = time.monotonic()
    display.xdotool("click", "1")
    running = wait_state(link, "Trajectory", 600, "the program to start")
    notice.stop()
    progress.stop()
    print("Start: the click to the Trajectory state %.2f s (clicked at %.3f s of the monotonic clock)"
          % (running - clicked, clicked))
    # The status bar's notice of a Start that waits (asked for after half a second of waiting): the
    # click to its first picture on the screen, and to the Operation Progress window of the rebuild.
    print("  the click to the Start notice on the screen %s (watched every %.0f ms at most); to the Operation "
          "Progress window %s" % ("%.2f s" % (notice.seen - clicked) if notice.seen else "never",
                                  1000 * notice.slack,
                                  "%.2f s" % (progress.seen - clicked) if progress.seen else "never"))
    measure_phase(display, kestrin, main_window, view_area, seconds, probe, "run on the simulator",
                  "large-03-running.png")
    if pause > 0:
        display.click(main_window, *PAUSE_BUTTON)
        st.wait_for(lambda: link.ask("getTrajectoryPause"), st.TIMEOUT, "the run to pause")
        # The machine slows down to a stand; the view's last moves are drawn.
        time.sleep(3)
        print("paused (the machine's state: %s)" % link.state())
        measure_phase(display, kestrin, main_window, view_area, pause, probe, "the pause", "large-04-paused.png")
    display.click(main_window, *STOP_BUTTON)
    st.wait_for(lambda: link.state() == "Idle", st.TIMEOUT, "the run to stop")
    display.click(main_window, *ESTOP_BUTTON)
    st.wait_for(lambda: link.state() == "EStop", st.TIMEOUT, "the machine to go to E-stop")
    if probe is not None:
        probe.resume()


class WindowWatch(inputdelay.BackgroundWatch):
    """The first moment one of the program's windows of a name is seen on the screen (xdotool,
    every 20 ms or so, from a thread of the script's own)."""

    def __init__(self, kestrin, name):
        super().__init__()
        self._kestrin = kestrin
        self._name = name
        self.seen = None

    def _run(self):
        while not self._stop.is_set() and self.seen is None:
            if self._kestrin.window(self._name) is not None:
                self.seen = time.monotonic()
            time.sleep(0.02)


class PinnedDisplay(st.Display):
    """An X server of the script's own (Xvfb at 1366x768) with a window manager (openbox), both on
    `cores`, where the program is started too (`pinned`): the program, its X server and its window
    manager share those cores, as on a small computer; the script and its tools run on the others."""

    def __init__(self, cores, number, log_folder):  # pylint: disable=super-init-not-called
        self.cores = cores
        others = set(os.sched_getaffinity(0)) - cores
        if others:
            os.sched_setaffinity(0, others)
        self.name = ":%d" % number
        self._log = open(os.path.join(log_folder, "xvfb-openbox.log"), "w")
        with self.pinned():
            self.server = subprocess.Popen(
                ["Xvfb", self.name, "-screen", "0", "1366x768x24", "-nolisten", "tcp", "-noreset"],
                stdout=self._log, stderr=subprocess.STDOUT)
        st.wait_for(lambda: subprocess.run(["xdpyinfo"], env=self.env(), capture_output=True).returncode == 0
                    or self.server.poll() is not None, 30, "the X server")
        if self.server.poll() is not None:
            raise AssertionError("Xvfb %s did not start (display taken?)" % self.name)
        with self.pinned():
            self.wm = subprocess.Popen(["openbox"], env=self.env(), stdout=self._log, stderr=subprocess.STDOUT)
        time.sleep(1)

    @contextlib.contextmanager
    def pinned(self):
        """The processes started inside run on the display's cores (they inherit the calling
        thread's affinity)."""
        own = os.sched_getaffinity(0)
        os.sched_setaffinity(0, self.cores)
        try:
            yield
        finally:
            os.sched_setaffinity(0, own)

    def close(self):
        self.wm.terminate()
        self.wm.wait(timeout=10)
        self.server.terminate()
        self.server.wait(timeout=10)
        self._log.close()


def start_busy_loops(display, count):
    """`count` processes that spin for ever, on the display's cores and in this script's session
    (so in the program's scheduling group, as a compile or a browser of the same desktop session
    is): what other programs of the desktop take from the program."""
    loops = []
    with display.pinned():
        for _ in range(count):
            loops.append(subprocess.Popen([sys.executable, "-c", "while True: pass"]))
    return loops


def stop_busy_loops(loops):
    for loop in loops:
        loop.kill()
        loop.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build_bin")
    parser.add_argument("program")
    parser.add_argument("out")
    parser.add_argument("--wrap", default="", help="a command the program is started under (heaptrack)")
    parser.add_argument("--settle", type=float, default=20.0,
                        help="seconds the screen is watched after the load's progress window has gone")
    parser.add_argument("--perf", default="", help="record the load with perf into this file")
    parser.add_argument("--perf-gui", action="store_true",
                        help="record only the GUI thread, with DWARF call graphs")
    parser.add_argument("--view", default="", help="the path view's area x,y,w,h in the main window")
    parser.add_argument("--list", default="", help="the G-code list's area x,y,w,h in the main window")
    parser.add_argument("--clicks", action="store_true",
                        help="click the main window throughout the loads (and the run) and time each click's "
                             "effect on the screen")
    parser.add_argument("--run", type=float, default=0.0,
                        help="after the loads, run the program on the simulator for this many seconds")
    parser.add_argument("--pause", type=float, default=0.0,
                        help="with --run: then press the screen's Pause and measure this many seconds of the pause")
    parser.add_argument("--cores", default="",
                        help="run the program, an X server of the script's own and a window manager on these "
                             "cores (a list as taskset -c takes it: 12,13), the script on the others")
    parser.add_argument("--x-display", type=int, default=51, help="with --cores: the X server's display number")
    parser.add_argument("--rotate", type=float, default=0.0,
                        help="after the loads, rotate the path view by a left drag for this many seconds and time "
                             "its frames on the screen")
    parser.add_argument("--loads", type=int, default=1,
                        help="open the program this many times one after another (memory of reloads)")
    parser.add_argument("--busy", type=int, default=0,
                        help="with --cores: this many busy loops on the program's cores, in the program's session, "
                             "from the connection to the end")
    args = parser.parse_args()
    if args.busy and not args.cores:
        parser.error("--busy needs --cores")
    view_area = tuple(int(v) for v in args.view.split(",")) if args.view else VIEW_AREA
    list_area = tuple(int(v) for v in args.list.split(",")) if args.list else LIST_AREA
    out = os.path.abspath(args.out)
    os.makedirs(out, exist_ok=True)
    program = os.path.abspath(args.program)
    with open(program, "rb") as f:
        lines = sum(1 for _ in f)

    display = PinnedDisplay(cores_list(args.cores), args.x_display, out) if args.cores else ExistingDisplay()
    work = tempfile.mkdtemp(prefix="kestrin-large-")
    folder = os.path.join(work, "program")
    binary = st.copy_program(os.path.abspath(args.build_bin), folder)
    home = os.path.join(work, "home")
    os.makedirs(home)
    env = st.user_env(display, home)
    st.wait_for_product_ports()
    wrap = shlex.split(args.wrap)
    start = binary
    if wrap:
        # The program under a wrapper (heaptrack), started through a script of the run's own; the
        # process measured is the one that runs the copied binary.
        start = os.path.join(work, "start.sh")
        with open(start, "w") as f:
            f.write("#!/bin/sh\nexec %s %s\n" % (" ".join(shlex.quote(w) for w in wrap), shlex.quote(binary)))
        os.chmod(start, 0o755)
    with display.pinned() if args.cores else contextlib.nullcontext():
        kestrin = st.Program(display, start, env, home, out, "large")
    link = None
    busy_loops = []
    try:
        expected = st.EXPECTED_WINDOWS | {"Python"}

        def pid_of_program():
            # The wrapper's process that runs the copied binary itself.
            r = subprocess.run(["pgrep", "-x", "-f", binary], capture_output=True, text=True)
            pids = [int(p) for p in r.stdout.split()]
            return pids[0] if len(pids) == 1 else None

        if wrap:
            kestrin.pid = st.wait_for(pid_of_program, st.TIMEOUT, "the wrapped program")
        main_window = kestrin.start_template_profile("large", expected)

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
        selection = kestrin.window(st.CONTROLLER_SELECTION)
        if selection is not None:
            display.window_screenshot(selection, os.path.join(out, "large-00-controller-selection.png"))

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
        time.sleep(args.settle / 2)
        kestrin.shot("large-01-connected.png")
        if args.busy:
            busy_loops = start_busy_loops(display, args.busy)
            print("busy loops on the program's cores: %d" % args.busy)
            time.sleep(1)
        load_before = open("/proc/loadavg").read().split()[:3]
        before = status(kestrin.pid)

        perf = None
        if args.perf:
            target = (["--call-graph", "dwarf", "-t", str(kestrin.pid)] if args.perf_gui
                      else ["-g", "-p", str(kestrin.pid)])
            # On the monotonic clock, which the script's own times (the Start's click) are read on.
            perf = subprocess.Popen(["perf", "record", "-k", "CLOCK_MONOTONIC", "-F", "499"] + target
                                    + ["-o", args.perf],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(1)
        # The areas in the screen's coordinates, for the screen's pictures.
        origin = inputdelay.window_origin(display.name, main_window)
        view_on_screen = (origin[0] + view_area[0], origin[1] + view_area[1]) + view_area[2:]
        list_on_screen = (origin[0] + list_area[0], origin[1] + list_area[1]) + list_area[2:]
        offset_table_on_screen = (origin[0] + OFFSET_TABLE[0], origin[1] + OFFSET_TABLE[1]) + OFFSET_TABLE[2:]
        probe = None
        if args.clicks:
            probe = inputdelay.ClickProbe(display.name, main_window, CLICK_TARGETS).start()
            time.sleep(1)
        print("load average before: %s" % " ".join(load_before))
        print("program lines: %d" % lines)
        print("VmRSS before %.1f MB; VmHWM before %.1f MB" % (before["VmRSS"] / 1e6, before["VmHWM"] / 1e6))
        rss_after = []
        for number in range(1, args.loads + 1):
            threads_before = thread_times(kestrin.pid)
            cpu_before = process_time(kestrin.pid)
            figures = open_program(display, kestrin, main_window, program, view_on_screen, list_on_screen, args.settle,
                                   probe, offset_table_on_screen if probe is not None else None)
            after = status(kestrin.pid)
            rss_after.append(after["VmRSS"])
            threads_after = thread_times(kestrin.pid)
            cpu_after = process_time(kestrin.pid)
            kestrin.shot("large-02-loaded.png" if number == 1 else "large-02-loaded-%d.png" % number)
            assert link.ask("isGcodeFileLoaded"), "the program was not loaded"
            chosen = figures["chosen"]

            def since(t):
                return "%.2f s" % (t - chosen) if t is not None else "-"

            print("load %d of %d:" % (number, args.loads))
            print("  VmRSS after %.1f MB; VmHWM after %.1f MB" % (after["VmRSS"] / 1e6, after["VmHWM"] / 1e6))
            print("  RSS growth per line: %.0f bytes; peak growth per line: %.0f bytes"
                  % ((after["VmRSS"] - before["VmRSS"]) / lines, (after["VmHWM"] - before["VmHWM"]) / lines))
            print("  from the file chosen: file dialog gone %s, progress window shown %s, gone %s; view area last "
                  "changed %s; list area last changed %s; screen last changed %s; GUI thread last busy %s"
                  % (since(figures["dialog_gone"]), since(figures["progress_seen"]), since(figures["progress_gone"]),
                     since(figures["last_view"]), since(figures["last_list"]), since(figures["last_screen"]),
                     since(figures["gui_busy_end"])))
            if figures["bars_moved"] is not None:
                print("  the progress window's bars first moved %s" % since(figures["bars_moved"]))
            print("  screen samples: %d (every %.0f ms)" % (figures["samples"], figures["sample_ms"]))
            if probe is not None:
                # From the file chosen to the screen still (the view, the list and the estimate shown).
                ready = max(t for t in (figures["last_screen"], figures["progress_gone"], chosen) if t is not None)
                report_clicks(probe, chosen, ready, "from the file chosen to the screen still", chosen)
            print("  processor time of the process during the watch: %.2f s" % (cpu_after - cpu_before))
            print_thread_times(kestrin.pid, threads_before, threads_after, figures["busy"], since)
        if args.rotate > 0:
            rotation_frames(display, main_window, origin, view_area, args.rotate, probe)
        if args.run > 0:
            run_program(display, kestrin, link, main_window, view_area, args.run, probe, args.pause)
        if perf is not None:
            perf.send_signal(2)
            perf.wait(timeout=120)
        if probe is not None:
            probe.stop()
            if probe.error:
                print("click probe:", probe.error)
        if args.loads > 1:
            print("VmRSS after load 1: %.1f MB, after load %d: %.1f MB (%+.1f %%)"
                  % (rss_after[0] / 1e6, args.loads, rss_after[-1] / 1e6,
                     100.0 * (rss_after[-1] - rss_after[0]) / rss_after[0]))
        print("load average after: %s" % " ".join(open("/proc/loadavg").read().split()[:3]))
        link.close()
        link = None
        # File > Quit and Yes to the close question: a wrapper (heaptrack) writes its data at the end.
        quit_program(display, main_window, kestrin)
    finally:
        stop_busy_loops(busy_loops)
        end_program(kestrin, link, work)
        display.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())

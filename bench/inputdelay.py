"""How late a window's thread answers the operator's input, measured from outside through the X server.

A probe clicks the window with the XTEST extension (real pointer and button events, as a hand on
the mouse makes them) and reads the screen's pixels back until the click's visible effect is
there: the time from the press to the changed pixel is what the operator waits for, whatever the
window's thread does meanwhile (nested event loops that leave input out, long slots, a paint that
does not reach the screen). Also: the frames a view puts on the screen (the X server's damage
reports) and a drag that rotates a view.

Uses libX11, libXtst and libXdamage through ctypes (no Python X module needed).
"""
import ctypes
import ctypes.util
import threading
import time

_X11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
_XTST = ctypes.cdll.LoadLibrary(ctypes.util.find_library("Xtst") or "libXtst.so.6")
_XDAMAGE = ctypes.cdll.LoadLibrary(ctypes.util.find_library("Xdamage") or "libXdamage.so.1")
# The probe, the frame recorder and the drag each use a display connection of their own from a
# thread of their own, at the same time: Xlib's shared state needs its locks.
_X11.XInitThreads()


class _XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("pad", ctypes.c_long * 24)]


_X11.XOpenDisplay.restype = ctypes.c_void_p
_X11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_X11.XCloseDisplay.argtypes = [ctypes.c_void_p]
_X11.XDefaultRootWindow.restype = ctypes.c_ulong
_X11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_X11.XFlush.argtypes = [ctypes.c_void_p]
_X11.XPending.argtypes = [ctypes.c_void_p]
_X11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(_XEvent)]
_XTST.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
_XTST.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]


class _XRectangle(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort), ("height", ctypes.c_ushort)]


class _DamageNotifyEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("drawable", ctypes.c_ulong), ("damage", ctypes.c_ulong),
                ("level", ctypes.c_int), ("more", ctypes.c_int), ("timestamp", ctypes.c_ulong),
                ("area", _XRectangle), ("geometry", _XRectangle)]


_XDAMAGE.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
_XDAMAGE.XDamageCreate.restype = ctypes.c_ulong
_XDAMAGE.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]
_XDAMAGE.XDamageDestroy.argtypes = [ctypes.c_void_p, ctypes.c_ulong]


class BackgroundWatch:
    """A watch that runs `_run` in a thread of the script's own from `start` until `stop`
    (`_stop` is set then); `start` waits `settle` seconds for it to begin."""

    settle = 0.0

    def __init__(self):
        self._stop = threading.Event()
        self._thread = None

    def start(self):
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()
        if self.settle:
            time.sleep(self.settle)
        return self

    def stop(self):
        self._stop.set()
        if self._thread is not None:
            self._thread.join(timeout=30)
        return self

    def _run(self):
        raise NotImplementedError


class FrameRecorder(BackgroundWatch):
    """The moments the window's pictures reach the X server inside an area of it (its damage
    reports, XDAMAGE): each frame a view draws and the window puts on the screen is one burst of
    rectangles. `frames` holds the burst starts (time.monotonic()) once stopped."""

    settle = 0.2

    def __init__(self, display_name, window, area):
        super().__init__()
        self._display_name = display_name.encode()
        self._window = int(window)
        self._area = area
        self.frames = []
        self.error = None

    def _run(self):
        dpy = _X11.XOpenDisplay(self._display_name)
        if not dpy:
            self.error = "cannot open the display"
            return
        try:
            base, error = ctypes.c_int(), ctypes.c_int()
            if not _XDAMAGE.XDamageQueryExtension(dpy, ctypes.byref(base), ctypes.byref(error)):
                self.error = "the display has no DAMAGE extension"
                return
            damage = _XDAMAGE.XDamageCreate(dpy, self._window, 0)  # raw rectangles, no subtract needed
            ax, ay, aw, ah = self._area
            last = None
            event = _XEvent()
            while not self._stop.is_set():
                while _X11.XPending(dpy) > 0:
                    _X11.XNextEvent(dpy, ctypes.byref(event))
                    if event.type != base.value:
                        continue
                    d = ctypes.cast(ctypes.byref(event), ctypes.POINTER(_DamageNotifyEvent)).contents
                    r = d.area
                    if r.x + r.width <= ax or r.x >= ax + aw or r.y + r.height <= ay or r.y >= ay + ah:
                        continue
                    now = time.monotonic()
                    # Rectangles of one put arrive together: a new frame after 3 ms of quiet.
                    if last is None or now - last > 0.003:
                        self.frames.append(now)
                    last = now
                time.sleep(0.001)
            _XDAMAGE.XDamageDestroy(dpy, damage)
        finally:
            _X11.XCloseDisplay(dpy)


def drag(display_name, start, seconds, step=(3, 1), interval=0.01, button=1):
    """Holds the button down at `start` and moves the pointer by `step` every `interval` seconds
    for `seconds`, back and forth, as a hand rotating a view does; releases it at the end."""
    dpy = _X11.XOpenDisplay(display_name.encode())
    if not dpy:
        raise RuntimeError("cannot open the display")
    try:
        x, y = start
        _XTST.XTestFakeMotionEvent(dpy, -1, int(x), int(y), 0)
        _XTST.XTestFakeButtonEvent(dpy, button, 1, 0)
        _X11.XFlush(dpy)
        end = time.monotonic() + seconds
        n = 0
        while time.monotonic() < end:
            # 100 steps one way, then back, so the pointer stays over the view.
            sign = 1 if (n // 100) % 2 == 0 else -1
            x += sign * step[0]
            y += sign * step[1]
            _XTST.XTestFakeMotionEvent(dpy, -1, int(x), int(y), 0)
            _X11.XFlush(dpy)
            n += 1
            time.sleep(interval)
        _XTST.XTestFakeButtonEvent(dpy, button, 0, 0)
        _X11.XFlush(dpy)
    finally:
        _X11.XCloseDisplay(dpy)


class _XImage(ctypes.Structure):
    # The leading fields of Xlib's XImage, up to the pixel layout (the functions after them are not read).
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int), ("format", ctypes.c_int),
                ("data", ctypes.POINTER(ctypes.c_ubyte)), ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


_ZPixmap = 2
_AllPlanes = 0xFFFFFFFF
_X11.XGetImage.restype = ctypes.POINTER(_XImage)
_X11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                           ctypes.c_ulong, ctypes.c_int]
_X11.XFree.argtypes = [ctypes.c_void_p]
_X11.XTranslateCoordinates.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                       ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                                       ctypes.POINTER(ctypes.c_ulong)]


def _pixel(dpy, root, x, y):
    """The colour of one pixel of the screen as the X server holds it (bytes of the pixel value)."""
    image = _X11.XGetImage(dpy, root, int(x), int(y), 1, 1, _AllPlanes, _ZPixmap)
    if not image:
        return None
    try:
        size = max(1, image.contents.bits_per_pixel // 8)
        return bytes(image.contents.data[:size])
    finally:
        _X11.XFree(ctypes.cast(image.contents.data, ctypes.c_void_p))
        _X11.XFree(ctypes.cast(image, ctypes.c_void_p))


def window_origin(display_name, window):
    """Where the window's own (0, 0) stands on the screen (inside a window manager's frame)."""
    dpy = _X11.XOpenDisplay(display_name.encode())
    if not dpy:
        raise RuntimeError("cannot open the display")
    try:
        x, y, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
        _X11.XTranslateCoordinates(dpy, int(window), _X11.XDefaultRootWindow(dpy), 0, 0, ctypes.byref(x),
                                   ctypes.byref(y), ctypes.byref(child))
        return (x.value, y.value)
    finally:
        _X11.XCloseDisplay(dpy)


class ColourWatch(BackgroundWatch):
    """The first moment a colour shows inside an area of the screen (its pixels read back from the X
    server every `poll` seconds), from `start` on: when a notice of its own colour reaches the
    screen, whatever the window's thread does meanwhile. `seen` is that time.monotonic() or None;
    `slack` the longest gap between two reads before it (how late the watch may have seen it)."""

    def __init__(self, display_name, area, colour, poll=0.005):
        super().__init__()
        self._display_name = display_name.encode()
        self._area = tuple(int(v) for v in area)
        self._colour = colour
        self._poll = poll
        self.seen = None
        self.slack = 0.0
        self.error = None

    def _shows(self, image):
        """Whether a pixel of the image has exactly the colour (a style sheet's fill is exact)."""
        c = image.contents
        step = max(1, c.bits_per_pixel // 8)
        if step != 4:
            return False
        red, green, blue = self._colour
        # The little-endian 32-bit layout: blue, green, red, pad.
        pattern = bytes((blue, green, red))
        data = ctypes.string_at(c.data, c.bytes_per_line * c.height)
        at = data.find(pattern)
        while at >= 0:
            if at % step == 0:
                return True
            at = data.find(pattern, at + 1)
        return False

    def _run(self):
        dpy = _X11.XOpenDisplay(self._display_name)
        if not dpy:
            self.error = "cannot open the display"
            return
        try:
            root = _X11.XDefaultRootWindow(dpy)
            x, y, w, h = self._area
            last = time.monotonic()
            while not self._stop.is_set():
                image = _X11.XGetImage(dpy, root, x, y, w, h, _AllPlanes, _ZPixmap)
                now = time.monotonic()
                self.slack = max(self.slack, now - last)
                last = now
                if image:
                    try:
                        found = self._shows(image)
                    finally:
                        _X11.XFree(ctypes.cast(image.contents.data, ctypes.c_void_p))
                        _X11.XFree(ctypes.cast(image, ctypes.c_void_p))
                    if found:
                        self.seen = now
                        return
                time.sleep(self._poll)
        finally:
            _X11.XCloseDisplay(dpy)


class ClickProbe:
    """Times the window's answer to real clicks: from the button's press to its effect on the screen.

    `targets` are two points of the window (its own coordinates), each inside an item of a view
    whose selection a click moves and which nothing else changes (two cells of a table): the item
    clicked is painted in the selection's colour. The probe clicks them by turns with XTEST (the
    pointer moved there, the button pressed and released, as a hand on the mouse does) and reads
    the clicked point's pixel from the X server until it shows the selection's colour, which
    `calibrate` learns on the idle window. The delay is the press to the first read that shows it,
    so it holds everything between a hand and the screen: the X server's delivery, the window
    thread's wait for its turn, its handling of the press and the paint that reaches the screen.

    A click is sent `interval` seconds after the one before showed (or ran out at `timeout`, then
    counted unanswered with its wait); the pixel is read every `poll` seconds. Each probe is
    (sent, delay, slack) in time.monotonic() seconds, `slack` the longest gap between two reads of
    its wait (how late this probe itself may have seen the change on a busy machine)."""

    def __init__(self, display_name, window, targets, interval=0.25, poll=0.002, timeout=5.0):
        self._display_name = display_name.encode()
        self._window = int(window)
        self._targets = list(targets)
        self._interval = interval
        self._poll = poll
        self.timeout = timeout
        self._stop = threading.Event()
        self._paused = threading.Event()
        self._idle = threading.Event()
        self._idle.set()
        self._thread = None
        self._selected = None
        self.probes = []
        self.unanswered = []
        self.error = None

    def _open(self):
        dpy = _X11.XOpenDisplay(self._display_name)
        if not dpy:
            raise RuntimeError("cannot open the display")
        root = _X11.XDefaultRootWindow(dpy)
        points = []
        for x, y in self._targets:
            rx, ry, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
            _X11.XTranslateCoordinates(dpy, self._window, root, int(x), int(y), ctypes.byref(rx), ctypes.byref(ry),
                                       ctypes.byref(child))
            points.append((rx.value, ry.value))
        return dpy, root, points

    @staticmethod
    def _click(dpy, point):
        _XTST.XTestFakeMotionEvent(dpy, -1, point[0], point[1], 0)
        _XTST.XTestFakeButtonEvent(dpy, 1, 1, 0)
        _XTST.XTestFakeButtonEvent(dpy, 1, 0, 0)
        _X11.XFlush(dpy)

    def calibrate(self, settle=1.0):
        """Clicks the second target, then the first, on the idle window and keeps the colour the
        first then shows (the selection's) and the second's (an item not selected); they must
        differ. The probe's first click goes to the second target."""
        dpy, root, points = self._open()
        try:
            self._click(dpy, points[1])
            time.sleep(settle)
            self._click(dpy, points[0])
            time.sleep(settle)
            self._selected = _pixel(dpy, root, *points[0])
            other = _pixel(dpy, root, *points[1])
        finally:
            _X11.XCloseDisplay(dpy)
        if self._selected is None or self._selected == other:
            raise RuntimeError("a click on the probe's targets changes nothing on the screen (%r, %r)"
                               % (self._selected, other))
        return self

    def start(self):
        if self._selected is None:
            self.calibrate()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()
        return self

    def pause(self):
        """No click after the one under way, which is waited for: the pointer and the button are
        the script's own until `resume` (typing into a dialog, the menu's clicks)."""
        self._paused.set()
        self._idle.wait(self.timeout + 1)

    def resume(self):
        self._paused.clear()

    def stop(self):
        self._stop.set()
        if self._thread is not None:
            self._thread.join(timeout=30)
        return self

    def delays_between(self, t0, t1):
        """Delays of the clicks sent from t0 to t1, the unanswered ones with their wait."""
        return [d for s, d, _ in self.probes + self.unanswered if t0 <= s <= t1]

    def probes_between(self, t0, t1):
        return sorted(p for p in self.probes + self.unanswered if t0 <= p[0] <= t1)

    def _run(self):
        try:
            dpy, root, points = self._open()
        except RuntimeError as e:
            self.error = str(e)
            return
        try:
            turn = 1
            while not self._stop.is_set():
                if self._paused.is_set():
                    time.sleep(0.01)
                    continue
                self._idle.clear()
                if self._paused.is_set():
                    self._idle.set()
                    continue
                point = points[turn % len(points)]
                sent = time.monotonic()
                self._click(dpy, point)
                last_read = sent
                slack = 0.0
                shown = None
                while not self._stop.is_set():
                    colour = _pixel(dpy, root, *point)
                    now = time.monotonic()
                    slack = max(slack, now - last_read)
                    last_read = now
                    if colour == self._selected:
                        shown = now
                        break
                    if now - sent > self.timeout:
                        break
                    time.sleep(self._poll)
                if shown is not None:
                    self.probes.append((sent, shown - sent, slack))
                else:
                    self.unanswered.append((sent, time.monotonic() - sent, slack))
                turn += 1
                self._idle.set()
                end = time.monotonic() + self._interval
                while time.monotonic() < end and not self._stop.is_set():
                    time.sleep(0.01)
        finally:
            self._idle.set()
            _X11.XCloseDisplay(dpy)


def summary(delays):
    """(count, median, 95th percentile, largest) of the delays in seconds."""
    if not delays:
        return (0, None, None, None)
    d = sorted(delays)
    return (len(d), d[len(d) // 2], d[min(len(d) - 1, int(len(d) * 0.95))], d[-1])

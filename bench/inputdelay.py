"""How late a window's thread takes the operator's input, measured from outside through the X server.

Every probe moves the pointer over the window with the XTEST extension (a real pointer event, as
a hand on the mouse makes it) and sends the window a _NET_WM_PING right behind it. The window's
thread answers the ping when it takes the X events queued before it, the pointer's among them, so
the time from the probe to the answer is the delay an input event met in the window. A thread that
takes input only in turns of its own event loop (not in a nested loop that leaves input out)
answers late, however many timers and queued calls it runs meanwhile.

Uses libX11 and libXtst through ctypes (no Python X module needed).
"""
import ctypes
import ctypes.util
import threading
import time

_X11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
_XTST = ctypes.cdll.LoadLibrary(ctypes.util.find_library("Xtst") or "libXtst.so.6")
_XDAMAGE = ctypes.cdll.LoadLibrary(ctypes.util.find_library("Xdamage") or "libXdamage.so.1")

_ClientMessage = 33
_StructureNotifyMask = 1 << 17
_SubstructureRedirectMask = 1 << 20


class _ClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xclient", _ClientMessageEvent), ("pad", ctypes.c_long * 24)]


_X11.XOpenDisplay.restype = ctypes.c_void_p
_X11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_X11.XCloseDisplay.argtypes = [ctypes.c_void_p]
_X11.XInternAtom.restype = ctypes.c_ulong
_X11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
_X11.XDefaultRootWindow.restype = ctypes.c_ulong
_X11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_X11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
_X11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(_XEvent)]
_X11.XFlush.argtypes = [ctypes.c_void_p]
_X11.XPending.argtypes = [ctypes.c_void_p]
_X11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(_XEvent)]
_X11.XConnectionNumber.argtypes = [ctypes.c_void_p]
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


class FrameRecorder:
    """The moments the window's pictures reach the X server inside an area of it (its damage
    reports, XDAMAGE): each frame a view draws and the window puts on the screen is one burst of
    rectangles. `frames` holds the burst starts (time.monotonic()) once stopped."""

    def __init__(self, display_name, window, area):
        self._display_name = display_name.encode()
        self._window = int(window)
        self._area = area
        self._stop = threading.Event()
        self._thread = None
        self.frames = []
        self.error = None

    def start(self):
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()
        time.sleep(0.2)
        return self

    def stop(self):
        self._stop.set()
        if self._thread is not None:
            self._thread.join(timeout=30)
        return self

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


class InputDelayProbe:
    """Probes one window every `interval` seconds from its own thread until stopped.

    `points` are the screen positions the pointer alternates between (inside the window, where a
    move changes nothing the test depends on). Each answered probe is (sent, delay) in
    time.monotonic() seconds; a probe still unanswered when the probe stops counts with the time it
    has waited."""

    def __init__(self, display_name, window, points, interval=0.1):
        self._display_name = display_name.encode()
        self._window = int(window)
        self._points = points
        self._interval = interval
        self._stop = threading.Event()
        self._thread = None
        self.probes = []
        self.unanswered = []
        self.error = None
        # Off while something else moves the pointer (a drag): the pings alone then time the
        # window's answer to that input.
        self.move_pointer = True

    def start(self):
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()
        return self

    def stop(self):
        self._stop.set()
        if self._thread is not None:
            self._thread.join(timeout=30)
        return self

    def delays_between(self, t0, t1):
        """Delays of the probes sent from t0 to t1, the unanswered ones with their wait so far."""
        return [d for s, d in self.probes + self.unanswered if t0 <= s <= t1]

    def _run(self):
        dpy = _X11.XOpenDisplay(self._display_name)
        if not dpy:
            self.error = "cannot open the display"
            return
        try:
            protocols = _X11.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
            ping = _X11.XInternAtom(dpy, b"_NET_WM_PING", 0)
            root = _X11.XDefaultRootWindow(dpy)
            # The window answers on the root window with these masks: a client that selects
            # StructureNotify there receives it.
            _X11.XSelectInput(dpy, root, _StructureNotifyMask)
            pending = {}
            serial = 0
            event = _XEvent()
            next_probe = time.monotonic()
            while not self._stop.is_set():
                now = time.monotonic()
                if now >= next_probe:
                    serial += 1
                    if self.move_pointer:
                        x, y = self._points[serial % len(self._points)]
                        _XTST.XTestFakeMotionEvent(dpy, -1, int(x), int(y), 0)
                    out = _XEvent()
                    out.xclient.type = _ClientMessage
                    out.xclient.window = self._window
                    out.xclient.message_type = protocols
                    out.xclient.format = 32
                    out.xclient.l[0] = ping
                    out.xclient.l[1] = serial  # stands in for the timestamp; the answer carries it back
                    out.xclient.l[2] = self._window
                    _X11.XSendEvent(dpy, self._window, 0, 0, ctypes.byref(out))
                    _X11.XFlush(dpy)
                    pending[serial] = time.monotonic()
                    next_probe += self._interval
                    if next_probe < now:
                        next_probe = now + self._interval
                while _X11.XPending(dpy) > 0:
                    _X11.XNextEvent(dpy, ctypes.byref(event))
                    if event.type != _ClientMessage or event.xclient.message_type != protocols:
                        continue
                    if event.xclient.l[0] != ping:
                        continue
                    sent = pending.pop(int(event.xclient.l[1]), None)
                    if sent is not None:
                        self.probes.append((sent, time.monotonic() - sent))
                time.sleep(0.002)
            end = time.monotonic()
            self.unanswered = [(s, end - s) for s in pending.values()]
        finally:
            _X11.XCloseDisplay(dpy)


def summary(delays):
    """(count, median, 95th percentile, largest) of the delays in seconds."""
    if not delays:
        return (0, None, None, None)
    d = sorted(delays)
    return (len(d), d[len(d) // 2], d[min(len(d) - 1, int(len(d) * 0.95))], d[-1])

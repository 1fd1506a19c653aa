#!/usr/bin/env python3
"""Options dialog benchmark: Wendlarix's options dialog beside Falkon's preferences.

Both programs run under one Xvfb display, each run with a fresh home, data and runtime folder and
a session bus of its own, showing one page served from 127.0.0.1. In each run the dialog is
opened several times the way a user opens it, through the program's menu with the keyboard:
Wendlarix's ツール menu (Alt+T) and its item オプション設定 (O); Falkon's main-menu button (a click)
and its item Preferences (E). The time runs from the key press of the menu item to the dialog
shown and painted: its top-level window mapped and its contents on screen as they stay. The
contents are read back from the X server (XGetImage) until they have not changed for a while;
the dialog counts as painted at the first reading that already equals the final one, so a
dialog painted in steps counts at its last step. A text cursor blinking inside the dialog does
not count as a change (a few cells of the picture). Escape closes the dialog before the next open.

Reported are, over RUNS runs, the median of the first open of each run and the median of the
later opens (OPENS - 1 per run), with the load average of the machine while it ran.

The benchmark needs both programs and the X libraries (libX11, libXtst, both of Xvfb's and
xdotool's dependencies); it stops with an error when one is missing or a dialog does not show,
rather than print half a table. Usage:

    bench/optionsdialog.py [--exe build-rel/wendlarix] [--falkon falkon] [--runs 5] [--opens 4]
                           [--display :N]

With --display it runs on that X display (an Xvfb of 1280x1024 the caller started) instead of an
Xvfb of its own on a free display number.
"""

import argparse
import ctypes
import ctypes.util
import http.server
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import startup  # noqa: E402  (its program start, session bus, Xvfb and page server)

TIMEOUT = 60.0
SETTLE = 0.6  # contents unchanged this long count as final
TILE = 32  # pixels across of one cell of the picture comparison
TOLERANCE = 0.01  # share of cells that may differ between equal pictures (a blinking cursor)


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("c_class", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
                ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
                ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_char)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


IS_VIEWABLE = 2
Z_PIXMAP = 2
ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)


class Display:
    """The few Xlib and XTest calls the benchmark makes, on one connection."""

    def __init__(self, name):
        x11 = ctypes.util.find_library("X11")
        xtst = ctypes.util.find_library("Xtst")
        if not x11 or not xtst:
            raise startup.BenchError("libX11 and libXtst are needed (apt-get install libx11-6 libxtst6)")
        self.x = ctypes.CDLL(x11)
        self.t = ctypes.CDLL(xtst)
        x, t = self.x, self.t
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                 ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                 ctypes.POINTER(ctypes.c_uint)]
        x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(XWindowAttributes)]
        x.XGetImage.restype = ctypes.POINTER(XImage)
        x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XStringToKeysym.restype = ctypes.c_ulong
        x.XStringToKeysym.argtypes = [ctypes.c_char_p]
        x.XKeysymToKeycode.restype = ctypes.c_ubyte
        x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        t.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        t.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        t.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                           ctypes.c_ulong]
        # A window that goes away between two calls is an error of the moment, not of the run.
        self._ignore = ERROR_HANDLER(lambda d, e: 0)
        x.XSetErrorHandler(self._ignore)
        self.d = x.XOpenDisplay(name.encode())
        if not self.d:
            raise startup.BenchError("cannot open display %s" % name)
        self.root = x.XDefaultRootWindow(self.d)

    def close(self):
        self.x.XCloseDisplay(self.d)

    def top_levels(self):
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not self.x.XQueryTree(self.d, self.root, ctypes.byref(root), ctypes.byref(parent),
                                 ctypes.byref(children), ctypes.byref(count)):
            return []
        found = [children[i] for i in range(count.value)]
        if children:
            self.x.XFree(children)
        return found

    def attributes(self, window):
        a = XWindowAttributes()
        if not self.x.XGetWindowAttributes(self.d, window, ctypes.byref(a)):
            return None
        return a

    def name(self, window):
        text = ctypes.c_char_p()
        if not self.x.XFetchName(self.d, window, ctypes.byref(text)) or not text.value:
            return ""
        return text.value.decode("latin-1")

    def shown(self, window):
        a = self.attributes(window)
        return a is not None and a.map_state == IS_VIEWABLE

    def picture(self, window):
        """The window's contents cut into cells (one row of TILE pixels each), or None."""
        a = self.attributes(window)
        if a is None or a.map_state != IS_VIEWABLE:
            return None
        image = self.x.XGetImage(self.d, window, 0, 0, a.width, a.height, ~0 & 0xFFFFFFFFFFFFFFFF, Z_PIXMAP)
        if not image:
            return None
        try:
            i = image.contents
            data = ctypes.string_at(i.data, i.bytes_per_line * i.height)
            step = TILE * i.bits_per_pixel // 8
            line = i.bytes_per_line
            return [hash(data[y * line + x:y * line + x + step])
                    for y in range(i.height) for x in range(0, line, step)]
        finally:
            self.x.XDestroyImage(image)

    def key(self, *names):
        """Presses names in order and lets them go in reverse (a chord such as Alt_L, t)."""
        codes = [self.x.XKeysymToKeycode(self.d, self.x.XStringToKeysym(n.encode())) for n in names]
        for c in codes:
            self.t.XTestFakeKeyEvent(self.d, c, 1, 0)
        for c in reversed(codes):
            self.t.XTestFakeKeyEvent(self.d, c, 0, 0)
        self.x.XSync(self.d, 0)

    def click(self, x, y):
        self.t.XTestFakeMotionEvent(self.d, -1, x, y, 0)
        self.t.XTestFakeButtonEvent(self.d, 1, 1, 0)
        self.t.XTestFakeButtonEvent(self.d, 1, 0, 0)
        self.x.XSync(self.d, 0)


def same(a, b):
    if a is None or b is None or len(a) != len(b):
        return False
    differ = sum(1 for p, q in zip(a, b) if p != q)
    return differ <= TOLERANCE * len(a)


def wait(what, condition, proc):
    start = time.monotonic()
    while time.monotonic() - start < TIMEOUT:
        got = condition()
        if got:
            return got
        if proc.poll() is not None:
            raise startup.BenchError("the program ended early with %s while waiting for %s" % (proc.returncode, what))
        time.sleep(0.005)
    raise startup.BenchError("no %s in time" % what)


def shown_now(x):
    """The top-level windows on screen now (a menu keeps its window while hidden)."""
    return {w for w in x.top_levels() if x.shown(w)}


def new_window(x, known, override_redirect):
    """A top-level window on screen that was not among known, of the given kind."""
    for w in x.top_levels():
        if w in known:
            continue
        a = x.attributes(w)
        if a is not None and a.map_state == IS_VIEWABLE and bool(a.override_redirect) == override_redirect \
                and a.width > 50 and a.height > 50:
            return w
    return None


class Peer:
    """How one program is started and how its menu opens its dialog."""

    def __init__(self, name, command, make_env, open_menu, item_key):
        self.name, self.command, self.make_env = name, command, make_env
        self.open_menu, self.item_key = open_menu, item_key


def open_once(x, peer, main, proc):
    """Milliseconds from the item's key press to the dialog mapped and to it painted."""
    known = shown_now(x)
    peer.open_menu(x, main)
    menu = wait("menu of %s" % peer.name, lambda: new_window(x, known, True), proc)
    # The menu takes keys once it is on screen and painted.
    wait("painted menu", lambda: x.picture(menu), proc)
    time.sleep(0.2)
    known = shown_now(x)
    start = time.monotonic()
    x.key(peer.item_key)
    dialog = wait("dialog of %s" % peer.name, lambda: new_window(x, known, False), proc)
    mapped = time.monotonic()
    readings = []
    while True:
        picture = x.picture(dialog)
        now = time.monotonic()
        if picture is not None:
            if readings and same(readings[-1][1], picture):
                pass
            else:
                readings.append((now, picture))
            if now - readings[-1][0] >= SETTLE:
                break
        if now - start > TIMEOUT:
            raise startup.BenchError("the dialog of %s never stopped changing" % peer.name)
        time.sleep(0.002)
    final = readings[-1][1]
    painted = next(t for t, p in readings if same(p, final))
    x.key("Escape")
    wait("dialog closed", lambda: not x.shown(dialog), proc)
    time.sleep(0.3)
    return (mapped - start) * 1000, (painted - start) * 1000


def run_once(x, peer, base, display, opens):
    home = tempfile.mkdtemp(prefix="wlx-bench-")
    bus = proc = None
    try:
        env = peer.make_env(home, display)
        bus, env["DBUS_SESSION_BUS_ADDRESS"] = startup.start_session_bus(env)
        port = startup.free_port()
        env["QTWEBENGINE_REMOTE_DEBUGGING"] = "127.0.0.1:%d" % port
        known = shown_now(x)
        proc = subprocess.Popen(peer.command + [base + "/p0"], env=env, cwd=home,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait("first page of %s" % peer.name, lambda: "Bench p0" in startup.page_titles(port), proc)
        main = wait("main window of %s" % peer.name, lambda: new_window(x, known, False), proc)
        time.sleep(1.0)  # the window settles after its page
        return [open_once(x, peer, main, proc) for _ in range(opens)]
    finally:
        if proc:
            startup.stop(proc)
        if bus:
            bus.terminate()
            bus.wait()
        shutil.rmtree(home, ignore_errors=True)


def wendlarix_menu(x, main):
    # A click on the page makes the window the active one, as the user's window is.
    a = x.attributes(main)
    x.click(a.x + a.width // 2, a.y + a.height // 2)
    time.sleep(0.2)
    x.key("Alt_L", "t")


def falkon_menu(x, main):
    # The main-menu button stands at the right end of the navigation bar.
    a = x.attributes(main)
    x.click(a.x + a.width - 20, a.y + 53)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--exe", default=os.path.join(root, "build-rel", "wendlarix"))
    parser.add_argument("--falkon", default="falkon")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--opens", type=int, default=4)
    parser.add_argument("--display", help="an X display to use instead of an Xvfb of its own")
    args = parser.parse_args()
    exe = os.path.abspath(args.exe)
    falkon = shutil.which(args.falkon)
    if not os.access(exe, os.X_OK):
        sys.exit("no program at %s (build it first: cmake --build build-rel --target wendlarix)" % exe)
    if not falkon:
        sys.exit("Falkon is not installed (source scripts/deps.sh && wlx_install_deps bench)")
    if args.opens < 2:
        sys.exit("--opens must be at least 2 (a first and a later open)")

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), startup.PageHandler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = "http://127.0.0.1:%d" % server.server_address[1]
    peers = [Peer("Wendlarix", [exe], startup.wendlarix_env, wendlarix_menu, "o"),
             Peer("Falkon", [falkon], startup.private_env, falkon_menu, "e")]
    figures = {p.name: [] for p in peers}
    loads = []
    try:
        with startup.x_display(args.display) as display:
            x = Display(display)
            try:
                # The two programs take turns, so both see the machine as it is at that time.
                for _ in range(args.runs):
                    for p in peers:
                        figures[p.name].append(run_once(x, p, base, display, args.opens))
                        loads.append(os.getloadavg()[0])
            finally:
                x.close()
    except (startup.BenchError, subprocess.TimeoutExpired) as e:
        sys.exit("optionsdialog.py: %s" % e)

    print("%d runs of %d opens each, one Xvfb; load average %.1f-%.1f while it ran"
          % (args.runs, args.opens, min(loads), max(loads)))
    print("%-10s %22s %22s" % ("", "first open", "later opens"))
    print("%-10s %11s %10s %11s %10s" % ("", "mapped", "painted", "mapped", "painted"))
    medians = {}
    for name, runs in figures.items():
        first = [r[0] for r in runs]
        later = [o for r in runs for o in r[1:]]
        m = tuple(statistics.median(v[k] for v in group) for group in (first, later) for k in (0, 1))
        medians[name] = m
        print("%-10s %8.0f ms %7.0f ms %8.0f ms %7.0f ms" % ((name,) + m))
        print("%-10s painted, each run: first %s / later %s" % (
            "", " ".join("%.0f" % v[1] for v in first), " ".join("%.0f" % v[1] for v in later)))
    ours, theirs = medians["Wendlarix"], medians["Falkon"]
    print("Wendlarix / Falkon painted: first open %.2f   later opens %.2f" % (ours[1] / theirs[1], ours[3] / theirs[3]))


if __name__ == "__main__":
    main()

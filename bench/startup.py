#!/usr/bin/env python3
"""Start-up benchmark: Wendlarix beside plain QWebEngineViews (the floor) and Falkon.

All three run under one Xvfb display, each run with a fresh home, data and runtime folder (no
profile or cache carries over) and a session bus of its own. For each program and each of RUNS runs (medians reported):
  * one address: from starting the program with one page (served from 127.0.0.1) to the first
    request the server sees for it, and to the moment its title shows in the engine's page list;
  * ten addresses at start: the program started with ten pages on its command line, from the
    start to the first request for any of them and until all ten titles show;
  * ten by hand-off: once the first title of the one-address start shows, the nine further pages
    are handed to the running program one by one, each by a second start of the program with the
    page's address (as a link opened from another program arrives); the time runs from the first
    start until all ten titles show;
  * the end: once the ten pages handed over are open, the time from SIGTERM until the program
    has exited (every store written);
  * the quiet end: the same for a session in which nothing changed: the program is started with
    no address on the profile an earlier such session of it left, waits until it has used no
    CPU for half a second, and gets SIGTERM (Wendlarix and Falkon; the floor keeps no files);
  * memory with the ten pages open, counted as distinct memory of the program's process tree:
    the physical pages mapped by any of its processes, each page once (read from
    /proc/PID/pagemap, which needs root), beside the sums of PSS and USS (unique pages) over the
    tree. Resident sizes are not added up: the processes share most of their pages.

The page list is read from the engine's remote debugging endpoint on 127.0.0.1. The benchmark
needs every peer: it stops with an error when Xvfb, Falkon or the floor program is missing or
cannot show the pages, rather than print half a table. The load average at the start and the
end of the run is printed with the figures. Usage:

    bench/startup.py [--exe build-bench/wendlarix] [--floor build-bench/wlx_plainviews]
                     [--falkon falkon] [--runs 5] [--display :N] [--no-falkon] [--data DIR] [--trace]
                     [--large N [--bench build-bench/wlx_bench]]

With --data DIR each run of Wendlarix finds the files of DIR in its data folder, and Wendlarix
runs a second time in every round with an empty data folder ("empty"); Falkon gets the bookmarks
of DIR's Bookmark.xml in its profile. The ratios of the first title and of the end of Wendlarix
with its data to the empty start and to Falkon are printed last. --large N makes such a folder:
the benchmarks' XBEL document of N bookmarks and a History.dat of N addresses (wlx_bench
--write-profile DIR N).

With --trace only Wendlarix runs, once with ten addresses, with its start marks switched on
(the logging category wendlarix.start): each mark is printed in milliseconds from the start of
the process, beside the server's first request and the ten titles. The marks name the steps of
the start and every event that kept the event loop longer than 10 ms (its type, its receiver's
class and object name), so that what stands between the pages' loads and their requests shows.

Falkon comes from the dependency script's optional group (scripts/deps.sh: wlx_install_deps
bench); the floor is the target wlx_plainviews of a build with benchmarks on.
"""

import argparse
import array
import contextlib
import http.server
import json
import os
import select
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

PAGES = 10
TIMEOUT = 300.0
PAGE = 4096
CHUNK = 1 << 17  # pagemap entries read at once


# When the server first saw each path (time.monotonic()); each run asks for paths of its own.
REQUESTED = {}
REQUESTED_LOCK = threading.Lock()


class PageHandler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        if "favicon" in self.path:
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        with REQUESTED_LOCK:
            REQUESTED.setdefault(self.path, time.monotonic())
        body = ("<html><head><title>Bench %s</title></head><body><p>%s</p></body></html>"
                % (self.path.rsplit("/", 1)[-1], "text " * 200)).encode()
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def first_request(paths):
    """The earliest time the server saw one of paths, or None."""
    with REQUESTED_LOCK:
        seen = [REQUESTED[p] for p in paths if p in REQUESTED]
    return min(seen) if seen else None


class BenchError(Exception):
    pass


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def page_titles(port):
    try:
        with urllib.request.urlopen("http://127.0.0.1:%d/json" % port, timeout=2) as r:
            return {e.get("title", "") for e in json.load(r) if e.get("type") == "page"}
    except (OSError, ValueError):
        return set()


def descendants(pid):
    """pid and every process below it."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                ppid = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            continue
        children.setdefault(ppid, []).append(int(entry))
    found, todo = [], [pid]
    while todo:
        p = todo.pop()
        found.append(p)
        todo.extend(children.get(p, []))
    return found



def cpu_ticks(pids):
    """The CPU time (user and system, in clock ticks) the processes pids have used so far."""
    total = 0
    for p in pids:
        try:
            with open("/proc/%d/stat" % p) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])
        except (OSError, IndexError, ValueError):
            continue
    return total


def wait_until_idle(program, proc, what):
    """Waits until the process tree of proc has used no more than two clock ticks of CPU in half
    a second, after at least a second: the start's work, its reads on other threads included, is
    over."""
    start = time.monotonic()
    time.sleep(1.0)
    last = cpu_ticks(descendants(proc.pid))
    while time.monotonic() - start < TIMEOUT:
        time.sleep(0.5)
        if proc.poll() is not None:
            raise BenchError("%s ended early with %s (%s)" % (program.name, proc.returncode, what))
        now = cpu_ticks(descendants(proc.pid))
        if now - last <= 2:
            return
        last = now
    raise BenchError("%s did not settle in time (%s)" % (program.name, what))

def pss_uss_kib(pids):
    """Sums of PSS and of USS (private clean + private dirty) over pids, in KiB."""
    pss = uss = 0
    for p in pids:
        try:
            with open("/proc/%d/smaps_rollup" % p) as f:
                for line in f:
                    key, _, rest = line.partition(":")
                    if key == "Pss":
                        pss += int(rest.split()[0])
                    elif key in ("Private_Clean", "Private_Dirty"):
                        uss += int(rest.split()[0])
        except OSError:
            pass
    return pss, uss


def resident_ranges(pid):
    """(start, end) of every mapping of pid that has resident pages."""
    ranges, current = [], None
    with open("/proc/%d/smaps" % pid) as f:
        for line in f:
            head = line.split(None, 1)[0]
            if "-" in head and not head.endswith(":"):
                lo, hi = head.split("-")
                current = (int(lo, 16), int(hi, 16))
            elif head == "Rss:" and current and int(line.split()[1]) > 0:
                ranges.append(current)
    return ranges


def distinct_kib(pids):
    """Physical pages mapped by any of pids, each counted once, in KiB; None when the page
    frame numbers cannot be read (they read as zero without root)."""
    frames = set()
    pfn_mask = (1 << 55) - 1
    present = 1 << 63
    seen_any = False
    for p in pids:
        try:
            ranges = resident_ranges(p)
            with open("/proc/%d/pagemap" % p, "rb") as m:
                for lo, hi in ranges:
                    # A block at a time; blocks of nothing but absent pages are skipped whole.
                    for at in range(lo // PAGE, hi // PAGE, CHUNK):
                        m.seek(at * 8)
                        block = m.read(min(CHUNK, hi // PAGE - at) * 8)
                        if block.count(0) == len(block):
                            continue
                        entries = array.array("Q")
                        entries.frombytes(block)
                        got = {e & pfn_mask for e in entries if e & present}
                        if got:
                            seen_any = True
                        frames.update(got)
        except OSError:
            continue
    frames.discard(0)
    if not seen_any or not frames:
        return None
    return len(frames) * PAGE // 1024


class Program:
    def __init__(self, name, command, make_env, ten_at_start=True, quiet_end=True):
        self.name, self.command, self.make_env = name, command, make_env
        self.ten_at_start, self.quiet_end = ten_at_start, quiet_end


def private_env(home, display):
    env = dict(os.environ)
    runtime = os.path.join(home, "runtime")
    os.makedirs(runtime, mode=0o700)
    env.update(HOME=home, XDG_RUNTIME_DIR=runtime, DISPLAY=display, QT_QPA_PLATFORM="xcb",
               XDG_DATA_HOME=os.path.join(home, ".local/share"),
               XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_CACHE_HOME=os.path.join(home, ".cache"))
    env.pop("WAYLAND_DISPLAY", None)
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    flags = env.get("QTWEBENGINE_CHROMIUM_FLAGS", "")
    if os.geteuid() == 0 and "--no-sandbox" not in flags:
        env["QTWEBENGINE_CHROMIUM_FLAGS"] = (flags + " --no-sandbox").strip()
    return env


DATA_FILES = []  # files copied into each run's data folder (--data)


def wendlarix_env(home, display, data_files=None):
    env = private_env(home, display)
    # An existing data folder: the first start does not ask where to keep its data.
    data = os.path.join(home, ".local/share/Quendrel/Wendlarix")
    os.makedirs(data)
    for f in DATA_FILES if data_files is None else data_files:
        shutil.copy(f, data)
    # No default-browser question in the way of the timed start (a user who answered it once).
    ini = os.path.join(data, "Wendlarix.ini")
    if not os.path.exists(ini):
        with open(ini, "w") as f:
            f.write("[General]\nAskDefaultBrowser=False\n")
    env.setdefault("ASAN_OPTIONS", "new_delete_type_mismatch=0:detect_leaks=0")
    return env


def stop(proc):
    """Ends proc with SIGTERM; answers the seconds from the signal until it exited (None when
    it had ended already or had to be killed)."""
    if proc.poll() is not None:
        return None
    pids = descendants(proc.pid)
    # The exit is seen when it happens: a wait with a timeout looks at growing steps, 50 ms apart
    # from the seventh on, and would round every time up to the next look.
    exited = os.pidfd_open(proc.pid)
    asked = time.monotonic()
    proc.send_signal(signal.SIGTERM)
    ended = None
    try:
        if select.select([exited], [], [], 30)[0]:
            ended = time.monotonic() - asked
    finally:
        os.close(exited)
    if ended is None:
        proc.kill()
    proc.wait()
    # Helper processes that outlived their parent.
    for p in pids[1:]:
        try:
            os.kill(p, signal.SIGKILL)
        except OSError:
            pass
    return ended


def falkon_bookmarks(xbel):
    """Falkon's bookmarks file (bookmarks.json) holding the bookmarks and folders of the XBEL
    file xbel, under its bookmarks menu."""
    import xml.etree.ElementTree as ET

    def node(e):
        title = e.findtext("title") or ""
        if e.tag == "folder":
            return {"type": "folder", "name": title, "description": "", "expanded": False,
                    "expanded_sidebar": False, "children": [node(c) for c in e if c.tag in ("folder", "bookmark")]}
        return {"type": "url", "name": title, "url": e.get("href", ""), "description": "", "keyword": "",
                "visit_count": 0}

    root = ET.parse(xbel).getroot()
    def top(name, children):
        return {"type": "folder", "name": name, "description": "", "expanded": True, "expanded_sidebar": True,
                "children": children}
    return {"version": 1, "roots": {
        "bookmark_bar": top("Bookmarks Toolbar", []),
        "bookmark_menu": top("Bookmarks Menu", [node(c) for c in root if c.tag in ("folder", "bookmark")]),
        "other": top("Other Bookmarks", []),
        "unsorted": top("Unsorted Bookmarks", [])}}


FALKON_BOOKMARKS = [None]  # the JSON text given to every Falkon run (--data with a Bookmark.xml)


def falkon_env(home, display):
    env = private_env(home, display)
    if FALKON_BOOKMARKS[0] is not None:
        profile = os.path.join(home, ".config", "falkon", "profiles", "default")
        os.makedirs(profile)
        with open(os.path.join(profile, "bookmarks.json"), "w", encoding="utf-8") as f:
            f.write(FALKON_BOOKMARKS[0])
        with open(os.path.join(home, ".config", "falkon", "profiles", "profiles.ini"), "w") as f:
            f.write("[Profiles]\nstartProfile=default\n")
    return env


def start_session_bus(env):
    """A session bus of the run's own (Falkon finds its running instance through it)."""
    if not shutil.which("dbus-daemon"):
        raise BenchError("dbus-daemon is not installed (source scripts/deps.sh && wlx_install_deps bench)")
    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"], env=env,
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    address = bus.stdout.readline().strip()
    if not address:
        bus.kill()
        bus.wait()
        raise BenchError("dbus-daemon did not start")
    return bus, address


RUN_SERIAL = [0]


def start_program(program, base, display, count, trace=False):
    """Starts program with count addresses of a run's own: (process, env, home, bus, urls, port,
    start time)."""
    RUN_SERIAL[0] += 1
    home = tempfile.mkdtemp(prefix="wlx-bench-")
    port = free_port()
    env = program.make_env(home, display)
    bus, env["DBUS_SESSION_BUS_ADDRESS"] = start_session_bus(env)
    env["QTWEBENGINE_REMOTE_DEBUGGING"] = "127.0.0.1:%d" % port
    if trace:
        env["QT_LOGGING_RULES"] = "wendlarix.start.info=true"
    urls = ["%s/r%d/p%d" % (base, RUN_SERIAL[0], i) for i in range(PAGES)]
    start = time.monotonic()
    proc = subprocess.Popen(program.command + urls[:count], env=env, cwd=home,
                            stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE if trace else subprocess.DEVNULL, text=trace)
    return proc, env, home, bus, urls, port, start


def wait_for(program, proc, port, start, wanted, what):
    while time.monotonic() - start < TIMEOUT:
        if wanted <= page_titles(port):
            return time.monotonic() - start
        if proc.poll() is not None:
            raise BenchError("%s ended early with %s" % (program.name, proc.returncode))
        time.sleep(0.01)
    raise BenchError("%s did not show %s in time" % (program.name, what))


def paths_of(urls):
    return ["/" + u.split("/", 3)[3] for u in urls]


def run_once(program, base, display, count):
    """With count == 1: (first request s, first title s, all ten titles s by hand-off, distinct
    KiB, PSS KiB, USS KiB); else (first request s, all titles s) of a start with count addresses."""
    proc = None
    proc, env, home, bus, urls, port, start = start_program(program, base, display, count)
    try:
        try:
            titles = {"Bench p%d" % i for i in range(count)}
            shown = wait_for(program, proc, port, start, titles, "its pages")
            asked = first_request(paths_of(urls[:count]))
            if asked is None:
                raise BenchError("%s showed its pages without asking the server" % program.name)
            if count > 1:
                return asked - start, shown
            for url in urls[1:]:
                sender = subprocess.run(program.command + [url], env=env, cwd=home, timeout=TIMEOUT,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                if sender.returncode != 0:
                    raise BenchError("%s: the hand-off of %s ended with %d" % (program.name, url, sender.returncode))
            every = wait_for(program, proc, port, start, {"Bench p%d" % i for i in range(PAGES)},
                             "the pages handed to it")
            time.sleep(1.0)  # let the pages settle
            tree = descendants(proc.pid)
            pss, uss = pss_uss_kib(tree)
            distinct = distinct_kib(tree)
            ended = stop(proc)
            if ended is None:
                raise BenchError("%s did not end on SIGTERM within 30 s" % program.name)
            return asked - start, shown, every, distinct if distinct is not None else pss, pss, uss, ended
        finally:
            stop(proc)
    finally:
        bus.terminate()
        bus.wait()
        shutil.rmtree(home, ignore_errors=True)



def quiet_end(program, base, display):
    """The end of a session in which nothing changed: the program starts with no address on a
    profile that an earlier session of it left (its files written once already), settles, and
    gets SIGTERM; the seconds until it has exited."""
    home = tempfile.mkdtemp(prefix="wlx-bench-")
    env = program.make_env(home, display)
    bus, env["DBUS_SESSION_BUS_ADDRESS"] = start_session_bus(env)
    try:
        ended = None
        for session in ("first", "second"):
            proc = subprocess.Popen(program.command, env=env, cwd=home,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                wait_until_idle(program, proc, "the %s session with no address" % session)
                ended = stop(proc)
                if ended is None:
                    raise BenchError("%s did not end on SIGTERM within 30 s" % program.name)
            finally:
                stop(proc)
        return ended
    finally:
        bus.terminate()
        bus.wait()
        shutil.rmtree(home, ignore_errors=True)

def measure(program, base, display, runs):
    """Medians of the one-address runs and of the ten-address runs, taken in turns."""
    one, ten = [], []
    for _ in range(runs):
        quiet = quiet_end(program, base, display) if program.quiet_end else float("nan")
        one.append(run_once(program, base, display, 1) + (quiet,))
        if program.ten_at_start:
            ten.append(run_once(program, base, display, PAGES))
    return (tuple(statistics.median(r[i] for r in one) for i in range(8)),
            tuple(statistics.median(r[i] for r in ten) for i in range(2)) if ten else None)


def trace(program, base, display):
    """One start with ten addresses and the start marks on; prints them beside the server's view."""
    proc, env, home, bus, urls, port, start = start_program(program, base, display, PAGES, trace=True)
    try:
        lines = []
        reader = threading.Thread(target=lambda: lines.extend(proc.stderr), daemon=True)
        reader.start()
        try:
            shown = wait_for(program, proc, port, start, {"Bench p%d" % i for i in range(PAGES)}, "its pages")
            asked = first_request(paths_of(urls))
        finally:
            stop(proc)
        reader.join(5)
    finally:
        bus.terminate()
        bus.wait()
        shutil.rmtree(home, ignore_errors=True)
    marks = []
    for line in lines:
        # "wendlarix.start: <monotonic ms> <what>"
        head, _, rest = line.partition("wendlarix.start: ")
        if not rest:
            continue
        at, _, what = rest.strip().partition(" ")
        try:
            marks.append((float(at) / 1000 - start, what))
        except ValueError:
            continue
    if asked is not None:
        marks.append((asked - start, "<< the server's first request"))
    marks.append((shown, "<< all %d titles shown" % PAGES))
    marks.sort(key=lambda m: m[0])
    last = 0.0
    for at, what in marks:
        print("%8.1f ms %+7.1f  %s" % (at * 1000, (at - last) * 1000, what))
        last = at


def load_average():
    with open("/proc/loadavg") as f:
        return float(f.read().split()[0])


def start_xvfb():
    """An Xvfb on a free display: (process, display name)."""
    if not shutil.which("Xvfb"):
        raise BenchError("Xvfb is not installed (apt-get install xvfb)")
    read, write = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24",
                             "-nolisten", "tcp"], pass_fds=(write,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as f:
        number = f.readline().strip()
    if not number:
        proc.kill()
        raise BenchError("Xvfb did not start")
    return proc, ":" + number


@contextlib.contextmanager
def x_display(display):
    """The X display given (one that runs already), or else an Xvfb of its own for the time of
    the with block: yields the display's name."""
    if display:
        yield display
        return
    xvfb, name = start_xvfb()
    try:
        yield name
    finally:
        xvfb.terminate()
        xvfb.wait()


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--exe", default=os.path.join(root, "build-bench", "wendlarix"))
    parser.add_argument("--floor", default=os.path.join(root, "build-bench", "wlx_plainviews"))
    parser.add_argument("--falkon", default="falkon")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--display", help="an X display that runs already (else an Xvfb of its own)")
    parser.add_argument("--no-falkon", action="store_true", help="Wendlarix and the floor only")
    parser.add_argument("--data", help="a folder whose files each run of Wendlarix finds in its data folder; "
                        "Wendlarix then also runs with an empty one, and Falkon with the folder's Bookmark.xml")
    parser.add_argument("--large", type=int, metavar="N",
                        help="--data of a profile of N bookmarks and N history entries, made by wlx_bench --write-profile")
    parser.add_argument("--bench", default=os.path.join(root, "build-bench", "wlx_bench"),
                        help="the benchmark program that makes the --large profile")
    parser.add_argument("--trace", action="store_true", help="one traced start of Wendlarix with ten addresses")
    args = parser.parse_args()
    exe, floor = os.path.abspath(args.exe), os.path.abspath(args.floor)
    made = None
    if args.large:
        made = tempfile.mkdtemp(prefix="wlx-bench-profile-")
        if subprocess.call([args.bench, "--write-profile", made, str(args.large)]) != 0:
            sys.exit("startup.py: %s could not write the profile" % args.bench)
        args.data = made
    if args.data:
        DATA_FILES.extend(os.path.join(args.data, n) for n in sorted(os.listdir(args.data))
                          if os.path.isfile(os.path.join(args.data, n)))
    # Taken now: a profile made here is gone by the time the figures are printed.
    data_text = ", ".join("%s (%.1f MB)" % (os.path.basename(f), os.path.getsize(f) / 1e6) for f in DATA_FILES)
    falkon = shutil.which(args.falkon)
    if not os.access(exe, os.X_OK):
        sys.exit("no program at %s (build it first: cmake --build build-bench --target wendlarix)" % exe)
    if not os.access(floor, os.X_OK):
        sys.exit("no floor program at %s (build it: cmake --build build-bench --target wlx_plainviews)" % floor)
    if not falkon and not args.no_falkon:
        sys.exit("Falkon is not installed (source scripts/deps.sh && wlx_install_deps bench)")

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), PageHandler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = "http://127.0.0.1:%d" % server.server_address[1]

    programs = [Program("Wendlarix", [exe], wendlarix_env)]
    if DATA_FILES:
        # The same program with an empty data folder, in the same run: the start's cost of the data.
        programs.append(Program("empty", [exe], lambda home, display: wendlarix_env(home, display, [])))
        xbel = os.path.join(args.data, "Bookmark.xml")
        if os.path.isfile(xbel):
            FALKON_BOOKMARKS[0] = json.dumps(falkon_bookmarks(xbel), ensure_ascii=False)
    # The floor has no files of its own to keep: no quiet end.
    programs += [Program("floor", [floor], private_env, quiet_end=False),
                 # Falkon does not show ten pages given on its command line: it is timed with one.
                 Program("Falkon", [falkon], falkon_env, ten_at_start=False)]
    try:
        with x_display(args.display) as display:
            if args.trace:
                trace(programs[0], base, display)
                return
            load_before = load_average()
            figures = {}
            chosen = [p for p in programs if not (args.no_falkon and p.name == "Falkon")]
            for p in chosen:
                figures[p.name] = measure(p, base, display, args.runs)
            load_after = load_average()
    except (BenchError, subprocess.TimeoutExpired) as e:
        sys.exit("startup.py: %s" % e)
    finally:
        if made:
            shutil.rmtree(made, ignore_errors=True)

    print("median of %d runs, one Xvfb, pages from 127.0.0.1; memory with %d pages; load average %.1f before, %.1f after"
          % (args.runs, PAGES, load_before, load_after))
    if DATA_FILES:
        print("data folder of Wendlarix (and Falkon's bookmarks): %s; \"empty\": Wendlarix with an empty one"
              % data_text)
    print("%-10s %12s %12s %12s %12s %12s %14s %10s %10s %10s %10s"
          % ("", "1: request", "1: title", "%d: request" % PAGES, "%d: titles" % PAGES,
             "+%d: titles" % (PAGES - 1), "distinct mem", "PSS sum", "USS sum", "end", "quiet end"))
    def ms(ten, i):
        return "%9.0f ms" % (ten[i] * 1000) if ten else "%12s" % "-"

    for name, (one, ten) in figures.items():
        print("%-10s %9.0f ms %9.0f ms %s %s %9.0f ms %10.1f MiB %6.1f MiB %6.1f MiB %7.0f ms %7.0f ms"
              % (name, one[0] * 1000, one[1] * 1000, ms(ten, 0), ms(ten, 1), one[2] * 1000,
                 one[3] / 1024, one[4] / 1024, one[5] / 1024, one[6] * 1000, one[7] * 1000))
    print("(1: one address at start; %d: ten at start; +%d: one at start and nine handed to it; "
          "end: from SIGTERM until the process exited, after the one-address run; quiet end: the same "
          "for a second session with no address and nothing changed)" % (PAGES, PAGES - 1))
    if "empty" in figures:
        ours, empty = figures["Wendlarix"][0], figures["empty"][0]
        print("Wendlarix with its data / with an empty data folder: 1: title %.2f (goal 1.2)   end %.2f"
              % (ours[1] / empty[1], ours[6] / empty[6]) + "   quiet end %.2f" % (ours[7] / empty[7]))
    if DATA_FILES and "Falkon" in figures:
        ours, peer = figures["Wendlarix"][0], figures["Falkon"][0]
        print("Wendlarix / Falkon with the same bookmarks: 1: title %.2f   end %.2f   quiet end %.2f (goal 1.0)"
              % (ours[1] / peer[1], ours[6] / peer[6], ours[7] / peer[7]))
    ours_one, ours_ten = figures["Wendlarix"]
    for peer in [p for p in ("floor", "Falkon") if p in figures]:
        one, ten = figures[peer]
        tens = ("%d: request %.2f  titles %.2f" % (PAGES, ours_ten[0] / ten[0], ours_ten[1] / ten[1])
                if ten else "%d: -" % PAGES)
        print("Wendlarix / %-6s 1: request %.2f  title %.2f   %s   +%d: %.2f   memory %.2f"
              % (peer, ours_one[0] / one[0], ours_one[1] / one[1], tens, PAGES - 1,
                 ours_one[2] / one[2], ours_one[3] / one[3]))

if __name__ == "__main__":
    main()

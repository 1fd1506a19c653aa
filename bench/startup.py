#!/usr/bin/env python3
"""Start-up benchmark: Wendlarix beside plain QWebEngineViews (the floor) and Falkon.

All three run under one Xvfb display, each run with a fresh home, data and runtime folder (no
profile or cache carries over) and a session bus of its own. For each program and each of RUNS runs (medians reported):
  * first title: from starting the program with the first page (served from 127.0.0.1) to the
    moment its title shows in the engine's page list;
  * all ten titles: once the first title shows, the nine further pages are handed to the running
    program one by one, each by a second start of the program with the page's address (as a
    link opened from another program arrives); the time runs from the first start until all ten
    titles show;
  * memory with the ten pages open, counted as distinct memory of the program's process tree:
    the physical pages mapped by any of its processes, each page once (read from
    /proc/PID/pagemap, which needs root), beside the sums of PSS and USS (unique pages) over the
    tree. Resident sizes are not added up: the processes share most of their pages.

The page list is read from the engine's remote debugging endpoint on 127.0.0.1. The benchmark
needs every peer: it stops with an error when Xvfb, Falkon or the floor program is missing or
cannot show the pages, rather than print half a table. Usage:

    bench/startup.py [--exe build-rel/wendlarix] [--floor build-rel/wlx_plainviews]
                     [--falkon falkon] [--runs 5]

Falkon comes from the dependency script's optional group (scripts/deps.sh: wlx_install_deps
bench); the floor is the target wlx_plainviews of a build with benchmarks on.
"""

import argparse
import array
import http.server
import json
import os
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


class PageHandler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        if "favicon" in self.path:
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        body = ("<html><head><title>Bench %s</title></head><body><p>%s</p></body></html>"
                % (self.path.strip("/"), "text " * 200)).encode()
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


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
    def __init__(self, name, command, make_env):
        self.name, self.command, self.make_env = name, command, make_env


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


def wendlarix_env(home, display):
    env = private_env(home, display)
    # An existing data folder: the first start does not ask where to keep its data.
    os.makedirs(os.path.join(home, ".local/share/Quendrel/Wendlarix"))
    env.setdefault("ASAN_OPTIONS", "new_delete_type_mismatch=0:detect_leaks=0")
    return env


def stop(proc):
    if proc.poll() is not None:
        return
    pids = descendants(proc.pid)
    proc.send_signal(signal.SIGTERM)
    try:
        proc.wait(timeout=30)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
    # Helper processes that outlived their parent.
    for p in pids[1:]:
        try:
            os.kill(p, signal.SIGKILL)
        except OSError:
            pass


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


def run_once(program, base, display):
    """(first title s, all ten titles s, distinct KiB, PSS KiB, USS KiB) of one run."""
    home = tempfile.mkdtemp(prefix="wlx-bench-")
    bus = None
    try:
        port = free_port()
        env = program.make_env(home, display)
        bus, env["DBUS_SESSION_BUS_ADDRESS"] = start_session_bus(env)
        env["QTWEBENGINE_REMOTE_DEBUGGING"] = "127.0.0.1:%d" % port
        urls = ["%s/p%d" % (base, i) for i in range(PAGES)]
        start = time.monotonic()
        proc = subprocess.Popen(program.command + [urls[0]], env=env, cwd=home,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            def wait_for(wanted, what):
                while time.monotonic() - start < TIMEOUT:
                    if wanted <= page_titles(port):
                        return time.monotonic() - start
                    if proc.poll() is not None:
                        raise BenchError("%s ended early with %s" % (program.name, proc.returncode))
                    time.sleep(0.01)
                raise BenchError("%s did not show %s in time" % (program.name, what))

            first = wait_for({"Bench p0"}, "its first page")
            for url in urls[1:]:
                sender = subprocess.run(program.command + [url], env=env, cwd=home, timeout=TIMEOUT,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                if sender.returncode != 0:
                    raise BenchError("%s: the hand-off of %s ended with %d" % (program.name, url, sender.returncode))
            every = wait_for({"Bench p%d" % i for i in range(PAGES)}, "the pages handed to it")
            time.sleep(1.0)  # let the pages settle
            tree = descendants(proc.pid)
            pss, uss = pss_uss_kib(tree)
            distinct = distinct_kib(tree)
            return first, every, distinct if distinct is not None else pss, pss, uss
        finally:
            stop(proc)
    finally:
        if bus:
            bus.terminate()
            bus.wait()
        shutil.rmtree(home, ignore_errors=True)


def measure(program, base, display, runs):
    results = [run_once(program, base, display) for _ in range(runs)]
    return tuple(statistics.median(r[i] for r in results) for i in range(5))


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


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--exe", default=os.path.join(root, "build-rel", "wendlarix"))
    parser.add_argument("--floor", default=os.path.join(root, "build-rel", "wlx_plainviews"))
    parser.add_argument("--falkon", default="falkon")
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    exe, floor = os.path.abspath(args.exe), os.path.abspath(args.floor)
    falkon = shutil.which(args.falkon)
    if not os.access(exe, os.X_OK):
        sys.exit("no program at %s (build it first: cmake --build build-rel --target wendlarix)" % exe)
    if not os.access(floor, os.X_OK):
        sys.exit("no floor program at %s (build it: cmake --build build-rel --target wlx_plainviews)" % floor)
    if not falkon:
        sys.exit("Falkon is not installed (source scripts/deps.sh && wlx_install_deps bench)")

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), PageHandler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = "http://127.0.0.1:%d" % server.server_address[1]

    programs = [Program("Wendlarix", [exe], wendlarix_env),
                Program("floor", [floor], private_env),
                Program("Falkon", [falkon], private_env)]
    try:
        xvfb, display = start_xvfb()
    except BenchError as e:
        sys.exit("startup.py: %s" % e)
    try:
        figures = {p.name: measure(p, base, display, args.runs) for p in programs}
    except (BenchError, subprocess.TimeoutExpired) as e:
        sys.exit("startup.py: %s" % e)
    finally:
        xvfb.terminate()
        xvfb.wait()

    print("median of %d runs, one Xvfb, pages from 127.0.0.1; memory with %d pages" % (args.runs, PAGES))
    print("%-10s %12s %14s %16s %10s %10s" % ("", "first title", "all %d titles" % PAGES,
                                              "distinct memory", "PSS sum", "USS sum"))
    for name, (first, every, distinct, pss, uss) in figures.items():
        print("%-10s %9.0f ms %11.0f ms %12.1f MiB %6.1f MiB %6.1f MiB"
              % (name, first * 1000, every * 1000, distinct / 1024, pss / 1024, uss / 1024))
    ours = figures["Wendlarix"]
    for peer in ("floor", "Falkon"):
        theirs = figures[peer]
        print("Wendlarix / %-6s first title %.2f   all %d titles %.2f   distinct memory %.2f"
              % (peer, ours[0] / theirs[0], PAGES, ours[1] / theirs[1], ours[2] / theirs[2]))


if __name__ == "__main__":
    main()

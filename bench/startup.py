#!/usr/bin/env python3
"""Start-up benchmark of Wendlarix, and of Falkon on the same pages when it is installed.

For each browser and each of RUNS runs (median reported):
  * title time: from starting the process to the moment the first page's title (served from
    127.0.0.1) shows in the engine's page list;
  * memory: the resident memory of the browser and all its helper processes once ten such pages
    are open and titled.

Every run gets a fresh home, data and runtime folder, so no profile or cache carries over, and
runs under the offscreen platform. The page list is read from the engine's remote debugging
endpoint on 127.0.0.1. Usage:

    bench/startup.py [--exe build-rel/wendlarix] [--runs 5] [--falkon falkon]
"""

import argparse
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
TIMEOUT = 120.0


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


def rss_kib(pids):
    total = 0
    for p in pids:
        try:
            with open("/proc/%d/status" % p) as f:
                for line in f:
                    if line.startswith("VmRSS:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def run_once(command, base, make_env):
    """(seconds to the first title, resident KiB with all pages) of one run."""
    home = tempfile.mkdtemp(prefix="wlx-bench-")
    try:
        port = free_port()
        env = make_env(home)
        env["QTWEBENGINE_REMOTE_DEBUGGING"] = "127.0.0.1:%d" % port
        env["QT_QPA_PLATFORM"] = "offscreen"
        flags = env.get("QTWEBENGINE_CHROMIUM_FLAGS", "")
        if os.geteuid() == 0 and "--no-sandbox" not in flags:
            env["QTWEBENGINE_CHROMIUM_FLAGS"] = (flags + " --no-sandbox").strip()
        urls = ["%s/p%d" % (base, i) for i in range(PAGES)]
        start = time.monotonic()
        proc = subprocess.Popen(command + urls, env=env, cwd=home,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            first = None
            wanted = {"Bench p%d" % i for i in range(PAGES)}
            while time.monotonic() - start < TIMEOUT:
                titles = page_titles(port)
                if first is None and "Bench p0" in titles:
                    first = time.monotonic() - start
                if wanted <= titles:
                    break
                if proc.poll() is not None:
                    raise RuntimeError("%s ended early with %s" % (command[0], proc.returncode))
                time.sleep(0.02)
            else:
                raise RuntimeError("%s did not show its pages in time" % command[0])
            time.sleep(1.0)  # let the pages settle
            return first, rss_kib(descendants(proc.pid))
        finally:
            proc.send_signal(signal.SIGTERM)
            try:
                proc.wait(timeout=30)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
    finally:
        shutil.rmtree(home, ignore_errors=True)


def private_env(home):
    env = dict(os.environ)
    runtime = os.path.join(home, "runtime")
    os.makedirs(runtime, mode=0o700)
    env.update(HOME=home, XDG_RUNTIME_DIR=runtime,
               XDG_DATA_HOME=os.path.join(home, ".local/share"),
               XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_CACHE_HOME=os.path.join(home, ".cache"))
    return env


def wendlarix_env(home):
    env = private_env(home)
    # An existing data folder: the first start does not ask where to keep its data.
    os.makedirs(os.path.join(home, ".local/share/Quendrel/Wendlarix"))
    env.setdefault("ASAN_OPTIONS", "new_delete_type_mismatch=0:detect_leaks=0")
    return env


def measure(name, command, base, make_env, runs):
    titles, memory = [], []
    for _ in range(runs):
        t, m = run_once(command, base, make_env)
        titles.append(t)
        memory.append(m)
    result = (statistics.median(titles), statistics.median(memory))
    print("%-10s first title %7.0f ms   %d pages resident %7.1f MiB   (median of %d)"
          % (name, result[0] * 1000, PAGES, result[1] / 1024, runs))
    return result


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--exe", default=os.path.join(root, "build-rel", "wendlarix"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--falkon", default="falkon")
    args = parser.parse_args()
    args.exe = os.path.abspath(args.exe)
    if not os.access(args.exe, os.X_OK):
        sys.exit("no program at %s (build it first: cmake --build build-rel --target wendlarix)" % args.exe)

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), PageHandler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = "http://127.0.0.1:%d" % server.server_address[1]

    ours = measure("Wendlarix", [args.exe], base, wendlarix_env, args.runs)
    falkon = shutil.which(args.falkon)
    if not falkon:
        print("Falkon    not installed; no comparison")
        return
    theirs = measure("Falkon", [falkon, "--no-remote", "--private-browsing"], base, private_env, args.runs)
    print("ratio      first title %.2f   resident memory %.2f   (Wendlarix / Falkon)"
          % (ours[0] / theirs[0], ours[1] / theirs[1]))


if __name__ == "__main__":
    main()

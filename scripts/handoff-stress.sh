#!/usr/bin/env bash
# Hands addresses to a running Wendlarix from many second starts at once and checks that each
# one opens exactly once.
#
#   scripts/handoff-stress.sh [-n STARTS] [-s STOP_SECONDS] [-p PROGRAM]
#
# Starts Wendlarix in a session of its own (fresh HOME, XDG folders and runtime folder, its own
# virtual display), with a loopback server that logs every request. Then STARTS second starts
# (default 300) run at once, each with an address of its own. With -s the window is stopped
# (SIGSTOP) before the starts and goes on (SIGCONT) STOP_SECONDS later. Each second start must
# end with status 0 (with -s: while the window is still stopped). The window is then closed
# with SIGTERM, which saves the open pages in LastWnd.xml. Passes when the server saw every
# address requested once, and LastWnd.xml holds every address once.
# PROGRAM defaults to build-rel/wendlarix, else build-test/wendlarix.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/session-helpers.sh

starts=300
stop=0
prog=""
while getopts "n:s:p:" opt; do
  case $opt in
    n) starts=$OPTARG ;;
    s) stop=$OPTARG ;;
    p) prog=$OPTARG ;;
    *) echo "usage: $0 [-n STARTS] [-s STOP_SECONDS] [-p PROGRAM]" >&2; exit 2 ;;
  esac
done
wlx_pick_program "$prog"
wlx_need_tools python3 Xvfb bc

work=$(mktemp -d /tmp/wlx-handoff.XXXXXX)
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export XDG_CACHE_HOME=$work/home/.cache XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR" "$XDG_DATA_HOME/Quendrel/Wendlarix"
chmod 700 "$XDG_RUNTIME_DIR"
data=$XDG_DATA_HOME/Quendrel/Wendlarix
# No page of a former run, no start page, no page limit: only what is handed over opens, all of it.
printf '[Startup]\r\nStartupURLEnabled=False\r\n[Browser]\r\nMaxBrowserCountEnabled=False\r\n[General]\r\nAskDefaultBrowser=False\r\n' >"$data/Wendlarix.ini"
# Many pages share a few page processes, so hundreds of tabs fit the machine.
wlx_session_env 4
cleanup() {
  # (Never "kill 0": that is the whole process group of whoever started the script.)
  if [ -n "${win:-}" ]; then
    kill -CONT "$win" 2>/dev/null || true
    kill "$win" 2>/dev/null || true
  fi
  [ -n "${server:-}" ] && kill "$server" 2>/dev/null || true
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
# The loopback server: every GET is logged as its path, one a line.
wlx_page_server "$work/port" "$work/requests.log"

# The display, and the first instance on it.
display=:$((90 + RANDOM % 400))
Xvfb "$display" -screen 0 1280x900x24 -nolisten tcp -maxclients 512 >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display
sleep 1
"$prog" >"$work/first.log" 2>&1 &
win=$!
# Up once the window listens for hand-offs (its socket is in the runtime folder).
for _ in $(seq 600); do
  ls "$XDG_RUNTIME_DIR"/hWendlarix/hWendlarix.* >/dev/null 2>&1 && break
  sleep 0.1
done
ls "$XDG_RUNTIME_DIR"/hWendlarix/hWendlarix.* >/dev/null 2>&1 || { echo "the window did not come up" >&2; exit 1; }
sleep 3

if [ "$stop" -gt 0 ]; then
  kill -STOP "$win"
  echo "window $win stopped"
fi
t0=$(date +%s.%N)
pids=()
for i in $(seq 1 "$starts"); do
  ( rc=0; "$prog" "http://127.0.0.1:$port/a$i" >"$work/second-$i.log" 2>&1 || rc=$?; echo "$rc" >"$work/second-$i.rc" ) &
  pids+=($!)
done
wait "${pids[@]}"
t1=$(date +%s.%N)
still_stopped=no
if [ "$stop" -gt 0 ]; then
  grep -q '^State:.*T' /proc/"$win"/status && still_stopped=yes
fi
failed=0
for i in $(seq 1 "$starts"); do
  [ "$(cat "$work/second-$i.rc")" = 0 ] || failed=$((failed + 1))
done
printf 'second starts: %d, failed: %d, all ended after %.1f s%s\n' "$starts" "$failed" \
  "$(echo "$t1 - $t0" | bc)" "$([ "$stop" -gt 0 ] && echo ", window still stopped then: $still_stopped")"
if [ "$stop" -gt 0 ]; then
  left=$(echo "$stop - ($t1 - $t0)" | bc)
  [ "$(echo "$left > 0" | bc)" = 1 ] && sleep "$left"
  kill -CONT "$win"
  echo "window went on after ${stop} s"
fi

# Every address requested once: wait until the server has seen them all (or two minutes).
for _ in $(seq 1200); do
  n=$(grep -c '^/a[0-9]*$' "$work/requests.log" 2>/dev/null || true)
  [ "${n:-0}" -ge "$starts" ] && break
  sleep 0.1
done
sleep 2
kill -TERM "$win"
for _ in $(seq 600); do kill -0 "$win" 2>/dev/null || break; sleep 0.1; done
kill -0 "$win" 2>/dev/null && { echo "the window did not close" >&2; exit 1; }
wait "$win" || true

result=0
python3 - "$work/requests.log" "$data/LastWnd.xml" "$starts" "$port" <<'EOF' || result=1
import collections, re, sys
log, last, n, port = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
want = {"/a%d" % i for i in range(1, n + 1)}
seen = collections.Counter(l.strip() for l in open(log) if re.fullmatch(r"/a\d+\s*", l))
try:
    raw = open(last, "rb").read()
    text = raw.decode("utf-16") if raw[:2] in (b"\xff\xfe", b"\xfe\xff") else raw.decode("utf-8", "replace")
except OSError:
    text = ""
# Each open page is a site element of LastWnd.xml with its address as the location.
pages = collections.Counter(re.findall(r'<site location="http://127\.0\.0\.1:%s(/a\d+)"' % port, text))
per_page = max(pages.values()) if pages else 0
min_per_page = min(pages.values()) if pages else 0
missing_log = sorted(want - set(seen), key=lambda p: int(p[2:]))
twice_log = sorted(p for p, c in seen.items() if c > 1)
missing_saved = sorted(want - set(pages), key=lambda p: int(p[2:]))
uneven = per_page > 1
print("server log: %d of %d addresses requested, %d missing, %d more than once"
      % (len(want & set(seen)), n, len(missing_log), len(twice_log)))
print("LastWnd.xml: %d of %d addresses saved as open pages, %d missing, %d more than once"
      % (len(want & set(pages)), n, len(missing_saved), sum(1 for c in pages.values() if c > 1)))
if missing_log[:10]: print("  not requested:", " ".join(missing_log[:10]))
if twice_log[:10]: print("  requested twice:", " ".join(twice_log[:10]))
if missing_saved[:10]: print("  not saved:", " ".join(missing_saved[:10]))
sys.exit(0 if not (missing_log or twice_log or missing_saved or uneven) else 1)
EOF
[ "$failed" = 0 ] || result=1
[ "$stop" -gt 0 ] && [ "$still_stopped" != yes ] && result=1
if [ "$result" = 0 ]; then echo "PASS"; rm -rf "$work"; else echo "FAIL (files in $work)"; fi
exit "$result"

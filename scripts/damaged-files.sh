#!/usr/bin/env bash
# Damages every state file of a Wendlarix data folder in eight ways and checks what the program
# does with each: it starts, the damaged bytes are kept (in place or in a copy beside the file),
# and the next session's save loses nothing.
#
#   scripts/damaged-files.sh [-p PROGRAM] [-j JOBS] [-o TABLE] [FILE...]
#
# A first session in a fresh HOME (its own XDG folders, runtime folder and virtual display)
# opens a few pages of a loopback server with every side file filled, and is closed with
# SIGTERM, which saves everything: its data folder is the seed. Then, for each state file of
# the seed (or only the FILEs named) and each damage - empty, cut at 25/50/75 %, a NUL inside,
# random bytes, a folder in its place, mode 000 - a copy of the seed gets the damage and two
# sessions run on it, each started and closed with SIGTERM. The table (Markdown, also written
# to TABLE) has a row per file and a column per damage:
#   S  the program started and ended by itself with status 0, both times
#   K  the damaged bytes are there after the first session: the file as it was, or a copy
#      beside it ("<name>.bad", "<name>-2.bad", ...)
#   N  the second session's save lost nothing: the copy is still there, no new copy was made
#      of the file the first session wrote, and that file reads cleanly as the program's own
# "ok" stands for all three; "ok*" for a damage that left whole text (a cut on a line break):
# not kept byte for byte, but every line of it is in the file the program wrote back. Run as
# root, mode 000 reads like any file (root may read it); run as another user to see the
# unreadable case.
# PROGRAM defaults to build-rel/wendlarix, else build-test/wendlarix.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/session-helpers.sh

prog=""
jobs=4
table=""
while getopts "p:j:o:" opt; do
  case $opt in
    p) prog=$OPTARG ;;
    j) jobs=$OPTARG ;;
    o) table=$OPTARG ;;
    *) echo "usage: $0 [-p PROGRAM] [-j JOBS] [-o TABLE] [FILE...]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
wlx_pick_program "$prog"
wlx_need_tools python3 Xvfb xdotool

work=$(mktemp -d /tmp/wlx-damage.XXXXXX)
wlx_session_env 2
xvfbs=()
cleanup() {
  [ -n "${server:-}" ] && kill "$server" 2>/dev/null || true
  for x in "${xvfbs[@]}"; do kill "$x" 2>/dev/null || true; done
}
trap cleanup EXIT
wlx_page_server "$work/port"

# One display per job.
for j in $(seq 1 "$jobs"); do
  d=$((100 + $$ % 300 + j))
  Xvfb ":$d" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
  xvfbs+=($!)
done
sleep 1

# One session on the home folder $1 with display $2 and the program's arguments after them.
# Waits until the window listens for hand-offs and shows a while, then closes it with SIGTERM.
# Exit status 0 when it came up and ended with status 0 by itself.
session() {
  local home=$1 display=$2
  shift 2
  local run=$home/run
  mkdir -p "$run"
  chmod 700 "$run"
  rm -f "$run"/hWendlarix/hWendlarix.* 2>/dev/null || true
  HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_CACHE_HOME=$home/.cache \
    XDG_RUNTIME_DIR=$run DISPLAY=:$display "$prog" "$@" >>"$home/session.log" 2>&1 &
  local pid=$! up=no
  # Up once its main window shows (the first activation reads the rest of the stores).
  for _ in $(seq 900); do
    if DISPLAY=:$display xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1; then up=yes; break; fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  [ "$up" = yes ] && sleep 3
  kill -TERM "$pid" 2>/dev/null || true
  local rc=0
  for _ in $(seq 600); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid" 2>/dev/null || true
    rc=124
  fi
  wait "$pid" || rc=$?
  echo "session rc=$rc up=$up" >>"$home/session.log"
  [ "$up" = yes ] && [ "$rc" = 0 ]
}

# The seed: every side file with lines of its own, then a session that writes them all back.
seed=$work/seed
data=$seed/.local/share/Quendrel/Wendlarix
mkdir -p "$data" "$seed/.config" "$seed/.cache"
python3 - "$data" "$port" <<'EOF'
import os, sys
data, port = sys.argv[1], sys.argv[2]
def utf16(name, lines):
    open(data + "/" + name, "wb").write(b"\xff\xfe" + "".join(l + "\r\n" for l in lines).encode("utf-16-le"))
utf16("StartupURL.ini", ["http://127.0.0.1:%s/start%d" % (port, i) for i in range(6)])
utf16("ExceptKillPopup.ini", ["popup%d.example" % i for i in range(6)])
utf16("IgnoreTitle.ini", ["広告%d" % i for i in range(6)])
utf16("IgnoreURL.ini", ["http://ignore%d.example/" % i for i in range(6)])
utf16("UserAgent.ini", ["Agent/%d" % i for i in range(6)])
# Bookmark files the browser switched away from: files that are there.
names = []
for i in range(4):
    names.append(os.path.normpath("%s/../../../../bookmarks-%d.xml" % (data, i)))
    open(names[-1], "w").write('<?xml version="1.0"?>\n<xbel version="1.0"></xbel>\n')
utf16("BookmarkHistory.ini", names)
utf16("AddressList.ini", ["http://127.0.0.1:%s/typed%d" % (port, i) for i in range(8)])
utf16("ProxyList.ini", ["[Proxy]", "Count=2", "Current=社内", "Proxy0_Title=社内", "Proxy0_HTTP=proxy.example:8080",
                        "Proxy1_Title=外", "Proxy1_HTTP=outside.example:3128"])
utf16("SecurityGroup.ini", ["Title=Safe", "Hint=no script", "Options=Java, Sound", "Title=Open", "Hint=all", "Options=Java"])
EOF
printf '[General]\nCookies=0\nSession=0\nCurrentLevel=0\nFirstParty=1\nThirdParty=2\n' >"$data/SecurityZone.ini"
printf '[Startup]\r\nStartupURLEnabled=False\r\n[General]\r\nAskDefaultBrowser=False\r\n' >"$data/Wendlarix.ini"
session "$seed" "$((100 + $$ % 300 + 1))" "http://127.0.0.1:$port/one" "http://127.0.0.1:$port/two" \
  || { echo "the seed session failed (see $seed/session.log)" >&2; exit 1; }
if ls "$data"/*.bad >/dev/null 2>&1; then echo "the seed session found damaged files: $(ls "$data"/*.bad)" >&2; exit 1; fi

files=("$@")
if [ ${#files[@]} -eq 0 ]; then
  while IFS= read -r f; do files+=("$f"); done < <(cd "$data" && find . -maxdepth 1 -type f ! -name '*.bak' ! -name '*.bad' ! -name '*.lock' -printf '%P\n' | sort)
fi
damages=(empty cut25 cut50 cut75 nul random folder mode000)

# Applies damage $2 to file $1; the damaged bytes go to $3 (nothing for folder).
damage() {
  local f=$1 how=$2 keep=$3 size
  size=$(stat -c %s "$f")
  # The bytes as they will be, kept before the mode takes them away.
  [ "$how" = mode000 ] && cp -p "$f" "$keep"
  case $how in
    empty) : >"$f" ;;
    cut25) truncate -s $((size * 25 / 100)) "$f" ;;
    cut50) truncate -s $((size * 50 / 100)) "$f" ;;
    cut75) truncate -s $((size * 75 / 100)) "$f" ;;
    nul) python3 -c 'import sys; p=sys.argv[1]; b=open(p,"rb").read(); i=len(b)//2 & ~1; open(p,"wb").write(b[:i]+b"\0\0\0\0"+b[i:])' "$f" ;;
    random) head -c $((size > 64 ? size : 64)) /dev/urandom >"$f" ;;
    folder) rm -f "$f"; mkdir "$f"; touch "$f/inside" ;;
    mode000) chmod 000 "$f" ;;
  esac
  case $how in
    folder) : >"$keep" ;;
    mode000) ;;
    *) cp -p "$f" "$keep" ;;
  esac
}

# Whether the bytes of $2 are in file $1 or in a copy beside it.
kept() {
  local f=$1 bytes=$2 c
  [ -f "$f" ] && cmp -s "$f" "$bytes" && return 0
  for c in "$f".bad "$f"-*.bad "$f".bak; do
    [ -f "$c" ] || continue
    # A copy keeps the mode of its file; it is read here all the same.
    [ -r "$c" ] || chmod u+r "$c" 2>/dev/null || true
    cmp -s "$c" "$bytes" && return 0
  done
  return 1
}

# Whether $2, damaged text that did not show as damaged (a cut that fell on a line break), was
# read whole: every one of its lines is in the file $1 as the program wrote it back.
read_whole() {
  python3 - "$1" "$2" <<'EOF'
import sys
def lines(p):
    b = open(p, "rb").read()
    if b[:2] == b"\xff\xfe":
        t = b[2:].decode("utf-16-le", "strict")
    else:
        t = b.decode("utf-8", "strict")
    return {l.strip() for l in t.splitlines() if l.strip()}
try:
    damaged, saved = lines(sys.argv[2]), lines(sys.argv[1])
except (OSError, UnicodeDecodeError):
    sys.exit(1)
sys.exit(0 if damaged and damaged <= saved else 1)
EOF
}

copies() { local n=0 c; for c in "$1".bad "$1"-*.bad; do [ -f "$c" ] && n=$((n + 1)); done; echo "$n"; }

# One case: file $1, damage $2, display $3. Prints "file damage S K N".
one_case() {
  local name=$1 how=$2 display=$3
  local home=$work/case-${name//\//_}-$how
  cp -a "$seed" "$home"
  rm -f "$home/session.log"
  local d=$home/.local/share/Quendrel/Wendlarix f
  f=$d/$name
  damage "$f" "$how" "$home/damaged.bytes"
  local s=S k=- n=-
  session "$home" "$display" || s=-
  if [ "$how" = folder ]; then
    [ -d "$f" ] && [ -e "$f/inside" ] && k=K
  elif [ ! -s "$home/damaged.bytes" ]; then
    # Nothing to keep of an empty file (it needs no copy).
    k=K
  else
    chmod u+rw "$f" 2>/dev/null || true
    if kept "$f" "$home/damaged.bytes"; then
      k=K
    elif ! grep -q "did not read cleanly: $f " "$home/session.log" && read_whole "$f" "$home/damaged.bytes"; then
      k=k
    fi
    # Still the unreadable file when the program left it alone.
    [ "$how" = mode000 ] && [ -f "$f" ] && cmp -s "$f" "$home/damaged.bytes" && chmod 000 "$f"
  fi
  local before
  before=$(copies "$f")
  session "$home" "$display" || s=-
  chmod u+rw "$f" 2>/dev/null || true
  if [ "$k" != - ]; then
    n=N
    case $how in
      folder) [ -d "$f" ] && [ -e "$f/inside" ] || n=- ;;
      empty) : ;;
      *) if [ ! -s "$home/damaged.bytes" ]; then :; elif [ "$k" = k ]; then read_whole "$f" "$home/damaged.bytes" || n=-; else kept "$f" "$home/damaged.bytes" || n=-; fi ;;
    esac
    [ "$(copies "$f")" = "$before" ] || n=-
  fi
  echo "$name $how $s $k $n"
  case "$s$k$n" in SKN | SkN) rm -rf "$home" ;; esac
  return 0
}

results=$work/results
: >"$results"
slot=0
cases=()
running() { local n=0 p; for p in "${cases[@]}"; do kill -0 "$p" 2>/dev/null && n=$((n + 1)); done; echo "$n"; }
for f in "${files[@]}"; do
  for how in "${damages[@]}"; do
    while [ "$(running)" -ge "$jobs" ]; do sleep 0.5; done
    slot=$((slot % jobs + 1))
    one_case "$f" "$how" "$((100 + $$ % 300 + slot))" >>"$results" &
    cases+=($!)
  done
done
wait "${cases[@]}"

out=$(python3 - "$results" "${damages[@]}" <<'EOF'
import sys
rows, damages = {}, sys.argv[2:]
for line in open(sys.argv[1]):
    name, how, s, k, n = line.split()
    rows.setdefault(name, {})[how] = {"SKN": "ok", "SkN": "ok*"}.get(s + k + n, (s + k + n).replace("-", "·"))
print("| state file | " + " | ".join(damages) + " |")
print("|---|" + "---|" * len(damages))
bad = 0
for name in sorted(rows):
    cells = [rows[name].get(d, "?") for d in damages]
    bad += sum(c not in ("ok", "ok*") for c in cells)
    print("| " + name + " | " + " | ".join(cells) + " |")
print()
print("%d cases, %d not ok" % (sum(len(r) for r in rows.values()), bad))
EOF
)
echo "$out"
[ -n "$table" ] && echo "$out" >"$table"
echo "(cases that are not ok keep their folders under $work)"
grep -q ' 0 not ok$' <<<"$out"

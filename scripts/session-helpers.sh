# Sourced by the scripts that run Wendlarix sessions from outside (damaged-files.sh,
# handoff-stress.sh): the program to run, the tools they need, the engine's environment and a
# loopback page server.

# Sets prog to the absolute path of $1, or of build-rel/wendlarix, else build-test/wendlarix,
# and ends the script when there is none.
wlx_pick_program() {
  prog=${1:-}
  if [ -z "$prog" ]; then
    for p in build-rel/wendlarix build-test/wendlarix; do
      [ -x "$p" ] && { prog=$p; break; }
    done
  fi
  [ -n "$prog" ] && [ -x "$prog" ] || { echo "no wendlarix program; build it first" >&2; exit 2; }
  prog=$(realpath "$prog")
}

# Ends the script when one of the tools named is missing.
wlx_need_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 2; }
  done
}

# The engine's switches for sessions started as root on a virtual display, pages sharing at
# most $1 page processes; no session bus or session manager of the caller's desktop.
wlx_session_env() {
  export QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox --disable-gpu --renderer-process-limit=$1"
  export ASAN_OPTIONS=new_delete_type_mismatch=0:detect_leaks=0
  unset SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS || true
}

# Starts a loopback HTTP server in the background that answers every GET with a small page and,
# when $2 is given, appends each path asked for to the file $2, one a line. Its port is written
# to the file $1; sets server (its process id) and port.
wlx_page_server() {
  local port_file=$1 log=${2:-/dev/null}
  python3 - "$log" "$port_file" >/dev/null 2>&1 <<'PY' &
import http.server, sys
log = open(sys.argv[1], "a", buffering=1)
class H(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        log.write(self.path + "\n")
        body = b"<html><head><title>page</title></head><body>page</body></html>"
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *a):
        pass
s = http.server.ThreadingHTTPServer(("127.0.0.1", 0), H)
open(sys.argv[2], "w").write(str(s.server_address[1]))
s.serve_forever()
PY
  server=$!
  local _
  for _ in $(seq 100); do [ -s "$port_file" ] && break; sleep 0.1; done
  port=$(cat "$port_file")
}

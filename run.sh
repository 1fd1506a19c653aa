#!/usr/bin/env bash
# Installs what is missing, makes a release build in build-rel/ and starts Wendlarix with the
# given addresses or files: ./run.sh [URL...] (relative file names are taken from the folder you
# call it in).
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
(
  cd "$root"
  source scripts/deps.sh
  wlx_install_deps
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
  cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DWLX_TESTS=OFF -DWLX_BENCH=OFF >/dev/null
  cmake --build build-rel -j"$(nproc)" --target wendlarix
)

# The engine's sandbox cannot run as root; it is only switched off then.
if [ "$(id -u)" -eq 0 ]; then
  export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:-} --no-sandbox"
fi
exec "$root/build-rel/wendlarix" "$@"

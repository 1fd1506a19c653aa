#!/usr/bin/env bash
# Installs what is missing on a Debian 12 machine, makes a release build of Trasklet in build-rel/
# and starts it with the given arguments (relative paths are taken from the folder you call it
# in). The build writes the shipped plug-in netscape.bcp (browser bookmark HTML to XBEL and back)
# into the program's plugin/ folder.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
(
  cd "$root"
  . ./scripts/deps.sh
  wlx_install_deps
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
  cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DWLX_TESTS=OFF -DWLX_BENCH=OFF >/dev/null
  cmake --build build-rel --target trasklet
  # Earlier versions of this script put the tests' sample plug-in there, which keeps only links.
  rm -f build-rel/plugin/sample.bcp
)
exec "$root/build-rel/trasklet" "$@"

#!/usr/bin/env bash
# Installs what is missing on a Debian 12 machine, makes a release build of Trasklet in build-rel/
# and starts it with the given arguments (relative paths are taken from the folder you call it
# in). The sample plug-in (HTML links to XBEL and back) goes into the program's plugin/ folder, so
# the list is not empty on a fresh build.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
(
  cd "$root"
  . ./scripts/deps.sh
  wlx_install_deps
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
  cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DWLX_TESTS=OFF -DWLX_BENCH=OFF >/dev/null
  cmake --build build-rel --target trasklet trasklet_plugin_sample
  mkdir -p build-rel/plugin
  install -m 755 build-rel/tests/converter/plugins/sample.bcp build-rel/plugin/
)
exec "$root/build-rel/trasklet" "$@"

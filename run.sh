#!/usr/bin/env bash
# Installs what is missing, makes a release build in build-rel/ and starts Wendlarix with the
# given addresses or files: ./run.sh [URL...] (relative file names are taken from the folder you
# call it in; WLX_JOBS limits the build's jobs). A later run with nothing changed only checks and
# starts: the packages are asked for in one query, build-rel is configured again only when it was
# configured with other options, and the build does nothing when no source changed.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
(
  cd "$root"
  source scripts/deps.sh
  wlx_install_deps
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
  options=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DWLX_TESTS=OFF -DWLX_BENCH=OFF)
  stamp=build-rel/.run-options
  # The build itself runs CMake again when a CMakeLists.txt or a globbed folder changed.
  if [ ! -f build-rel/build.ninja ] || [ "$(cat "$stamp" 2>/dev/null)" != "${options[*]}" ]; then
    echo "Configuring the release build in build-rel/ ..."
    cmake -S . -B build-rel "${options[@]}" >/dev/null
    echo "${options[*]}" >"$stamp"
  fi
  [ -x build-rel/wendlarix ] || echo "Building Wendlarix (the first build takes several minutes; each line is [step/steps]) ..."
  # A build with nothing to do says nothing.
  cmake --build build-rel -j"${WLX_JOBS:-$(nproc)}" --target wendlarix |
    { grep --line-buffered -v -e '^ninja: no work to do' -e 'Re-checking globbed directories' || true; }
)

# The engine's sandbox cannot run as root; it is only switched off then.
if [ "$(id -u)" -eq 0 ]; then
  export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:-} --no-sandbox"
fi
exec "$root/build-rel/wendlarix" "$@"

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
  source scripts/release-build.sh
  wlx_release_configure
  [ -x build-rel/wendlarix ] || echo "Building Wendlarix (the first build takes a few minutes; each line is [step/steps]) ..."
  # The program with its shipped defaults and image strips (the wendlarix_defaults step).
  wlx_release_build wendlarix
)

# The engine's sandbox cannot run as root; it is only switched off then.
if [ "$(id -u)" -eq 0 ]; then
  export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:-} --no-sandbox"
fi
exec "$root/build-rel/wendlarix" "$@"

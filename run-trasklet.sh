#!/usr/bin/env bash
# Installs what is missing on a Debian 12 machine, makes a release build of Trasklet in build-rel/
# (the folder ./run.sh builds Wendlarix in, with the same options) and starts it with the given
# arguments (relative paths are taken from the folder you call it in; WLX_JOBS limits the build's
# jobs). The build writes the shipped plug-in netscape.bcp (browser bookmark HTML to XBEL and
# back) into the program's plugin/ folder.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
(
  cd "$root"
  . ./scripts/deps.sh
  wlx_install_deps
  . ./scripts/release-build.sh
  wlx_release_configure
  [ -x build-rel/trasklet ] || echo "Building Trasklet (each line is [step/steps]) ..."
  # The program with its shipped plug-in (trasklet depends on trasklet_plugin_netscape).
  wlx_release_build trasklet
  # Earlier versions of this script put the tests' sample plug-in there, which keeps only links.
  rm -f build-rel/plugin/sample.bcp
)
exec "$root/build-rel/trasklet" "$@"

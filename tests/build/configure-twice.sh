#!/usr/bin/env bash
# Configuring a build folder again rewrites no generated source, so the build that follows has
# nothing to compile or link: tests/build/configure-twice.sh [source folder]
set -euo pipefail
src="$(cd "${1:-$(dirname "$0")/../..}" && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
cmake -S "$src" -B "$tmp/b" -G Ninja -DWLX_TESTS=OFF -DWLX_BENCH=OFF >/dev/null
touch "$tmp/mark"
sleep 1
cmake -S "$src" -B "$tmp/b" >/dev/null
changed="$(find "$tmp/b" -type f -newer "$tmp/mark" \
  \( -name '*.c' -o -name '*.cpp' -o -name '*.cxx' -o -name '*.h' -o -name '*.hxx' -o -name '*.txt' \) \
  ! -name CMakeCache.txt ! -path '*/CMakeFiles/*.txt' | sed "s|$tmp/b/||")"
if [ -n "$changed" ]; then
  echo "configure rewrote:"
  echo "$changed"
  exit 1
fi
echo "configure rewrote no generated source"

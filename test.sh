#!/usr/bin/env bash
# Installs what is missing on a Debian 12 machine, builds everything with the sanitizers and runs
# every test through ctest.
set -euo pipefail
cd "$(dirname "$0")"
. ./scripts/deps.sh
wlx_install_deps

# Paths are hashed relative to the checkout, so a clone in another folder (CI's) reuses the cache.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DWLX_SANITIZE=ON -DWLX_WERROR=ON \
      -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DWLX_BENCH=ON -DWLX_UNITY=ON
cmake --build build-test
cd build-test
ctest --output-on-failure -j"$(nproc)"

# Tests write only under their own temporary folders: after the run the working tree must be
# as clean as git sees it (checked only inside a git work tree).
cd ..
if command -v git >/dev/null 2>&1 && git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    left=$(git status --porcelain)
    if [ -n "$left" ]; then
        echo "test.sh: the working tree is not clean after the tests:" >&2
        echo "$left" >&2
        exit 1
    fi
fi

#!/usr/bin/env bash
# Installs what is missing on a Debian 12 machine, builds everything with the sanitizers and runs
# every test through ctest.
set -euo pipefail
cd "$(dirname "$0")"
. ./scripts/deps.sh
wlx_install_deps

export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DWLX_SANITIZE=ON \
      -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DWLX_BENCH=ON
cmake --build build-test
cd build-test
ctest --output-on-failure -j"$(nproc)"

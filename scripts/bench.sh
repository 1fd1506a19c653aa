#!/bin/bash
# The benchmark table in one command: installs the bench group of scripts/deps.sh (the peers the
# benchmarks run beside: libcurl, KDE's bookmark library, Falkon), configures build-bench/ in
# release mode with every baseline required (the configure stops when one cannot be found, so
# no row drops out), builds wlx_bench with its peer programs and prints the table of
# bench/ratios.py. Arguments go to bench/ratios.py (--repetitions, --filter, --save, ...).
#
#     scripts/bench.sh [--repetitions 3] [--filter REGEX]
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/deps.sh
source scripts/deps.sh
wlx_install_deps bench
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
# Configured every time: packages installed since the last configure are found now.
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DWLX_BENCH=ON -DWLX_BENCH_BASELINES=ON >/dev/null
cmake --build build-bench -j"${WLX_JOBS:-$(nproc)}" --target wlx_bench wlx_kbookmarks_peer
exec bench/ratios.py --bench build-bench/wlx_bench "$@"

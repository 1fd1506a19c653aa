#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang in build-fuzz and runs each for a while over
# its seed corpus; fails when any target reports a finding (crash, sanitizer report, leak,
# time-out or out-of-memory). New inputs and findings go under build-fuzz/fuzz-run/, never into
# the source tree; a finding's input is saved there as <target>-crash-... (or -leak-, -timeout-,
# -oom-) and replays with  build-fuzz/fuzz_<target> <file>.
#
#   scripts/fuzz.sh [-t SECONDS | -T TOTAL] [-j JOBS] [TARGET...]
#
# -t: seconds per target (or $WLX_FUZZ_SECONDS); without it the targets share a total of TOTAL
# seconds of running time (-T, or $WLX_FUZZ_TOTAL, default 240), at least 5 s each, so the run
# takes about the same time however many targets there are; -j: targets run at once (default 2,
# or $WLX_FUZZ_JOBS); TARGET: names of fuzz/<name>.cpp (default: every target).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${WLX_FUZZ_SECONDS:-}
total=${WLX_FUZZ_TOTAL:-240}
# Mutated inputs stay this short, so a large seed does not slow every target down; seeds are
# replayed whole by the test build.
max_len=${WLX_FUZZ_MAX_LEN:-8192}
jobs=${WLX_FUZZ_JOBS:-2}
while getopts "t:T:j:" opt; do
  case $opt in
    t) seconds=$OPTARG ;;
    T) total=$OPTARG ;;
    j) jobs=$OPTARG ;;
    *) echo "usage: $0 [-t SECONDS | -T TOTAL] [-j JOBS] [TARGET...]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for src in fuzz/*.cpp; do
    name=$(basename "$src" .cpp)
    [ "$name" = ReplayMain ] || targets+=("$name")
  done
fi

if [ -z "$seconds" ]; then
  seconds=$(( total * jobs / ${#targets[@]} ))
  [ "$seconds" -ge 5 ] || seconds=5
fi

export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=Debug \
      -DCMAKE_CXX_FLAGS_DEBUG="-O1" -DWLX_FUZZ=ON >/dev/null
build_targets=()
for t in "${targets[@]}"; do build_targets+=("fuzz_$t"); done
cmake --build build-fuzz --target "${build_targets[@]}"

run=build-fuzz/fuzz-run
rm -rf "$run"
mkdir -p "$run"
export QT_QPA_PLATFORM=offscreen
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# One target: new inputs go to its working corpus, the seeds are only read.
run_one() {
  local name=$1 rc=0
  mkdir -p "$run/corpus/$name"
  "build-fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -max_len="$max_len" -print_final_stats=1 -artifact_prefix="$run/$name-" \
      "$run/corpus/$name" "fuzz/corpus/$name" >"$run/$name.log" 2>&1 || rc=$?
  echo "$rc" >"$run/$name.rc"
}

echo "Fuzzing ${#targets[@]} targets, ${seconds} s each, ${jobs} at a time"
running=0
for t in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  run_one "$t" &
  running=$((running + 1))
done
wait

failed=()
for t in "${targets[@]}"; do
  rc=$(cat "$run/$t.rc" 2>/dev/null || echo 1)
  stats=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$run/$t.log" | tail -1 || true)
  [ -n "$stats" ] || stats=$(grep -E '^#[0-9]+[[:space:]]' "$run/$t.log" | tail -1 || true)
  execs=$(grep -E '^stat::number_of_executed_units:' "$run/$t.log" | awk '{print $2}' || true)
  cov=$(sed -nE 's/.* cov: ([0-9]+) ft: ([0-9]+).*/cov \1 ft \2/p' <<<"$stats")
  if [ "$rc" = 0 ]; then
    printf '%-16s ok       execs %-10s %s\n' "$t" "${execs:-?}" "$cov"
  else
    printf '%-16s FINDING  (exit %s; log %s)\n' "$t" "$rc" "$run/$t.log"
    failed+=("$t")
  fi
done
for t in "${failed[@]}"; do
  echo "---- $t"
  grep -E 'ERROR|SUMMARY|fuzz target fault|Test unit written|runtime error' "$run/$t.log" | head -20 || true
done
[ ${#failed[@]} -eq 0 ]

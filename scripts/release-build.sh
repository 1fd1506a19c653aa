# The release build in build-rel/ that ./run.sh and ./run-trasklet.sh share; sourced by both from
# the checkout's root. Both configure the folder with the same options, so starting one program
# after the other only builds what the second one adds, and each builds only its own program and
# what that program reads at run time, never the tests, fuzz targets, benchmarks or pictures.

# The libraries compile in the same batches as the test build's (WLX_UNITY), which every test
# run compiles, and with the shared precompiled header.
WLX_RELEASE_OPTIONS=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DWLX_TESTS=OFF -DWLX_BENCH=OFF -DWLX_UNITY=ON)

# Configures build-rel/ when it has no build yet or was configured with other options; the build
# itself runs CMake again when a CMakeLists.txt or a globbed folder changed.
wlx_release_configure() {
  local stamp=build-rel/.run-options
  if [ ! -f build-rel/build.ninja ] || [ "$(cat "$stamp" 2>/dev/null)" != "${WLX_RELEASE_OPTIONS[*]}" ]; then
    echo "Configuring the release build in build-rel/ ..."
    cmake -S . -B build-rel "${WLX_RELEASE_OPTIONS[@]}" >/dev/null
    echo "${WLX_RELEASE_OPTIONS[*]}" >"$stamp"
  fi
}

# wlx_release_build TARGET...: builds the targets (and what they need) with WLX_JOBS jobs, by
# default one per core. A build with nothing to do says nothing.
wlx_release_build() {
  cmake --build build-rel -j"${WLX_JOBS:-$(nproc)}" --target "$@" |
    { grep --line-buffered -v -e '^ninja: no work to do' -e 'Re-checking globbed directories' || true; }
}

export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
# Without these ccache passes over every source that uses the precompiled header.
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}

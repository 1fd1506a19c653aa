# Fuzz targets: every fuzz/<name>.cpp defines one LLVMFuzzerTestOneInput and gets its seed corpus
# from fuzz/corpus/<name>/. A target links the libraries of the folders it includes
# (`#include "Common/..."` links Common and, through it, every layer below), so a new target
# needs no edit here.
#
# With WLX_FUZZ=ON (clang only, its own build folder) the whole project is instrumented for
# libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer, and each target becomes the
# executable fuzz_<name>; the tests and benchmarks are left out. The custom target `fuzz` builds
# the targets and only the libraries they need.
#
# In the ordinary test build each target is linked with fuzz/ReplayMain.cpp instead, into
# replay_<name>, and the ctest fuzz_<name> feeds it every file of its corpus, so an input that
# once crashed stays a regression test.

if(WLX_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "WLX_FUZZ needs clang (configure with -DCMAKE_CXX_COMPILER=clang++-14)")
  endif()
  # Tests and benchmarks are not part of a fuzz build.
  set(WLX_TESTS OFF)
  set(WLX_BENCH OFF)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined -gline-tables-only)
  add_link_options(-fsanitize=address,undefined)
endif()

# The source folders that a target's includes name, in the order of WLX_LIBS.
function(wlx_fuzz_libraries src out)
  file(STRINGS ${src} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[A-Za-z0-9_]+/")
  set(folders "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([A-Za-z0-9_]+)/.*" "\\1" folder "${line}")
    list(APPEND folders ${folder})
  endforeach()
  set(libs "")
  foreach(lib IN LISTS WLX_LIBS)
    if(lib IN_LIST folders)
      list(APPEND libs ${lib})
    endif()
  endforeach()
  set(${out} ${libs} PARENT_SCOPE)
endfunction()

function(wlx_fuzz)
  if(NOT WLX_FUZZ AND NOT WLX_TESTS)
    return()
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "/ReplayMain\\.cpp$")
  if(WLX_FUZZ)
    add_custom_target(fuzz)
  else()
    # The replay main is compiled once and linked into every replay_<name>.
    add_library(wlx_replay_main OBJECT ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/ReplayMain.cpp)
    set_target_properties(wlx_replay_main PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  endif()
  foreach(src IN LISTS srcs)
    get_filename_component(name ${src} NAME_WE)
    wlx_fuzz_libraries(${src} libs)
    if(WLX_FUZZ)
      set(t fuzz_${name})
      add_executable(${t} EXCLUDE_FROM_ALL ${src})
      target_link_options(${t} PRIVATE -fsanitize=fuzzer)
      add_dependencies(fuzz ${t})
    else()
      set(t replay_${name})
      add_executable(${t} ${src} $<TARGET_OBJECTS:wlx_replay_main>)
      add_test(NAME fuzz_${name} COMMAND ${t} ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/${name})
      set_tests_properties(fuzz_${name} PROPERTIES
          ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=1;UBSAN_OPTIONS=print_stacktrace=1"
          TIMEOUT 300)
    endif()
    target_link_libraries(${t} PRIVATE ${libs} Qt6::Core)
    target_include_directories(${t} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    target_compile_definitions(${t} PRIVATE ${WLX_LIBRARY_DEFINITIONS})
    target_precompile_headers(${t} REUSE_FROM platform)
    wlx_autogen_follows_sources(${t})
  endforeach()
endfunction()

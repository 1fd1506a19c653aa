# Every header compiles on its own. For each header of the given folders a source that includes
# nothing but that header is compiled, without the precompiled header, into an object library
# that the default build takes: a header that leans on what its includers happened to include
# before it fails the build, and the compiler's message names it.
#
#   wlx_header_check(<target> ROOT <tree> FOLDERS <folder>... [LINK <target>...]
#                    [INCLUDES <dir>...] [DEFINITIONS <define>...])
#
# LINK gives the include folders and definitions the headers need (nothing is linked: the
# objects are only compiled). Run as a script with -DWLX_SELF_TEST=ON -DWLX_CHECK_SCRATCH=<folder>
# (and the generator and compiler of the build) it builds two small trees in the scratch folder
# and checks that the check passes on the sound one and fails, naming the header, on the one with
# a header that does not compile alone (the ctest header_check_fails).

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()
set(WLX_HEADER_CHECK_FILE ${CMAKE_CURRENT_LIST_FILE})

function(wlx_header_check target)
  cmake_parse_arguments(ARG "" "ROOT" "FOLDERS;LINK;INCLUDES;DEFINITIONS" ${ARGN})
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target})
  set(sources "")
  foreach(folder IN LISTS ARG_FOLDERS)
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${ARG_ROOT} ${ARG_ROOT}/${folder}/*.h)
    list(FILTER headers EXCLUDE REGEX "/fixtures/")
    foreach(header IN LISTS headers)
      string(REGEX REPLACE "\\.h$" ".cpp" source ${dir}/${header})
      # Written only when its text changes, so a new configure rebuilds nothing.
      file(CONFIGURE OUTPUT ${source} CONTENT "#include \"${header}\"\n")
      list(APPEND sources ${source})
    endforeach()
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_library(${target} OBJECT ${sources})
  set_target_properties(${target} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  target_include_directories(${target} PRIVATE ${ARG_ROOT} ${ARG_INCLUDES})
  target_link_libraries(${target} PRIVATE ${ARG_LINK})
  target_compile_definitions(${target} PRIVATE ${ARG_DEFINITIONS})
  # The objects are never linked or run: whether a header compiles alone does not depend on the
  # optimizer, debug information or the sanitizers, which only make the check slower.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(${target} PRIVATE -O0 -g0 -fno-sanitize=all)
  endif()
endfunction()

function(wlx_header_check_self_test scratch)
  set(sound "#pragma once\n#include <string>\ninline std::string Name() { return \"x\"; }\n")
  # Compiles only after an includer has brought in <string>.
  set(leaning "#pragma once\ninline std::string Other() { return \"y\"; }\n")
  foreach(case sound leaning)
    set(tree ${scratch}/${case})
    file(REMOVE_RECURSE ${tree})
    file(WRITE ${tree}/lib/Sound.h "${sound}")
    if(case STREQUAL "leaning")
      file(WRITE ${tree}/lib/sub/Leaning.h "${leaning}")
    endif()
    file(WRITE ${tree}/CMakeLists.txt
         "cmake_minimum_required(VERSION 3.25)\nproject(HeaderCheckSelfTest LANGUAGES CXX)\n"
         "include(${WLX_HEADER_CHECK_FILE})\n"
         "wlx_header_check(headers ROOT \${CMAKE_CURRENT_SOURCE_DIR} FOLDERS lib)\n")
    execute_process(COMMAND ${CMAKE_COMMAND} -S ${tree} -B ${tree}/build -G ${WLX_CHECK_GENERATOR}
                            -DCMAKE_CXX_COMPILER=${WLX_CHECK_COMPILER}
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "the scratch tree ${case} does not configure:\n${out}${err}")
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${tree}/build
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    file(REMOVE_RECURSE ${tree})
    if(case STREQUAL "sound" AND NOT rc EQUAL 0)
      message(FATAL_ERROR "the header check fails on a sound tree:\n${out}${err}")
    elseif(case STREQUAL "leaning")
      if(rc EQUAL 0)
        message(FATAL_ERROR "the header check passes a header that does not compile alone")
      endif()
      if(NOT "${out}${err}" MATCHES "lib/sub/Leaning\\.h")
        message(FATAL_ERROR "the header check fails but does not name the header:\n${out}${err}")
      endif()
    endif()
  endforeach()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND WLX_SELF_TEST)
  wlx_header_check_self_test(${WLX_CHECK_SCRATCH})
endif()

# Checks that every test source under tests/ lies in a folder that a test executable takes:
# tests/<folder>/ and its subfolders for each <folder> in WLX_CHECK_FOLDERS, and the shared
# helpers of tests/support/. Data under fixtures/ is not looked at. A stray source stops with
# FATAL_ERROR, naming the file.
#
# Included from cmake/Wendlarix.cmake with WLX_CHECK_ROOT (the source tree) and
# WLX_CHECK_FOLDERS (a list) set, or run as a script:
#   cmake -DWLX_CHECK_ROOT=<tree> -DWLX_CHECK_FOLDERS=a,b,c -P CheckTestFolders.cmake
# With -DWLX_SELF_TEST=ON and -DWLX_CHECK_SCRATCH=<folder> it builds two small trees in the
# scratch folder and checks that the check passes on the sound one and fails on each stray
# placement (the ctest test_folders_check).

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()

function(wlx_stray_test_sources root folders out)
  file(GLOB_RECURSE srcs RELATIVE ${root} ${root}/tests/*.cpp ${root}/tests/*.h)
  set(stray "")
  foreach(src IN LISTS srcs)
    if(src MATCHES "/fixtures/")
      continue()
    endif()
    string(REGEX MATCH "^tests/([^/]+)/" m "${src}")
    set(top "${CMAKE_MATCH_1}")
    if(m STREQUAL "")
      list(APPEND stray ${src})
    elseif(NOT top STREQUAL "support" AND NOT top IN_LIST folders)
      list(APPEND stray ${src})
    endif()
  endforeach()
  set(${out} ${stray} PARENT_SCOPE)
endfunction()

function(wlx_check_tree root folders)
  wlx_stray_test_sources(${root} "${folders}" stray)
  if(stray)
    string(REPLACE ";" "\n  " text "${stray}")
    message(FATAL_ERROR "These test sources lie where no test executable takes them (a test "
                        "folder is tests/<library>/, subfolders included):\n  ${text}")
  endif()
endfunction()

function(wlx_check_self_test scratch folders)
  list(GET folders 0 first)
  set(cases "sound" "tests/StrayTest.cpp" "tests/nolibrary/StrayTest.cpp" "tests/nolibrary/deeper/StrayTest.cpp")
  set(i 0)
  foreach(case IN LISTS cases)
    set(tree ${scratch}/tree${i})
    math(EXPR i "${i} + 1")
    file(REMOVE_RECURSE ${tree})
    file(WRITE ${tree}/tests/support/TestMain.cpp "")
    file(WRITE ${tree}/tests/${first}/FooTest.cpp "")
    file(WRITE ${tree}/tests/${first}/sub/deeper/BarTest.cpp "")
    file(WRITE ${tree}/tests/nolibrary/fixtures/data.cpp "")
    if(NOT case STREQUAL "sound")
      file(WRITE ${tree}/${case} "")
    endif()
    string(REPLACE ";" "," list "${folders}")
    execute_process(COMMAND ${CMAKE_COMMAND} -DWLX_CHECK_ROOT=${tree} -DWLX_CHECK_FOLDERS=${list}
                            -P ${CMAKE_CURRENT_LIST_FILE}
                    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
    file(REMOVE_RECURSE ${tree})
    if(case STREQUAL "sound" AND NOT rc EQUAL 0)
      message(FATAL_ERROR "the check fails on a sound tree:\n${err}")
    elseif(NOT case STREQUAL "sound")
      if(rc EQUAL 0)
        message(FATAL_ERROR "the check passes with a stray ${case}")
      endif()
      if(NOT err MATCHES "${case}")
        message(FATAL_ERROR "the check fails with a stray ${case} but does not name it:\n${err}")
      endif()
    endif()
  endforeach()
endfunction()

string(REPLACE "," ";" WLX_CHECK_FOLDERS "${WLX_CHECK_FOLDERS}")
if(WLX_SELF_TEST)
  wlx_check_self_test(${WLX_CHECK_SCRATCH} "${WLX_CHECK_FOLDERS}")
else()
  wlx_check_tree(${WLX_CHECK_ROOT} "${WLX_CHECK_FOLDERS}")
endif()

# Helpers that turn each source folder into one static library, each tests/<folder> into one
# test executable and bench/ into one benchmark executable. Sources are picked up by glob, so a
# new file needs no edit here.

set(WLX_PCH_HEADERS <QtCore/QString> <QtCore/QByteArray> <QtCore/QStringList> <QtCore/QList>
    <QtCore/QHash> <QtCore/QMap> <QtCore/QVariant> <functional> <memory> <vector> <string>)
set(WLX_LIBS "" CACHE INTERNAL "")

# The automatic moc step of a target reruns only when a file it scanned before changes, so it
# misses a header that a glob has just added. When the list of a target's sources differs from
# the one of the last configure, its moc timestamp is removed and the step runs again.
function(wlx_autogen_follows_sources target)
  get_target_property(srcs ${target} SOURCES)
  string(REPLACE ";" "\n" text "${srcs}")
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/wlx_sources/${target}.txt)
  set(old "")
  if(EXISTS ${list_file})
    file(READ ${list_file} old)
  endif()
  if(NOT old STREQUAL "${text}\n")
    file(WRITE ${list_file} "${text}\n")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
  endif()
endfunction()

function(wlx_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.qrc)
  # A folder without sources yet has no target: link what it would have linked instead, so the
  # chain of dependencies stays whole while folders are still empty.
  set_property(GLOBAL PROPERTY WLX_DEPS_${name} ${ARG_DEPS})
  set(deps "")
  set(queue ${ARG_DEPS})
  while(queue)
    list(POP_FRONT queue d)
    if(TARGET ${d} OR d MATCHES "::")
      list(APPEND deps ${d})
    else()
      get_property(sub GLOBAL PROPERTY WLX_DEPS_${d})
      list(APPEND queue ${sub})
    endif()
  endwhile()
  list(REMOVE_DUPLICATES deps)
  list(FILTER srcs INCLUDE REGEX "\\.cpp$|\\.h$|\\.qrc$")
  set(has_cpp ${srcs})
  list(FILTER has_cpp INCLUDE REGEX "\\.cpp$")
  if(NOT has_cpp)
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${deps} Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network)
  if(name STREQUAL "platform")
    target_precompile_headers(${name} PRIVATE ${WLX_PCH_HEADERS})
  else()
    target_precompile_headers(${name} REUSE_FROM platform)
  endif()
  wlx_autogen_follows_sources(${name})
  set(WLX_LIBS ${WLX_LIBS} ${name} CACHE INTERNAL "")
endfunction()

function(wlx_test folder)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/${folder}/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/tests/${folder}/*.h)
  set(has_cpp ${srcs})
  list(FILTER has_cpp INCLUDE REGEX "\\.cpp$")
  if(NOT has_cpp OR NOT TARGET ${folder})
    return()
  endif()
  set(t test_${folder})
  add_executable(${t} ${srcs} ${CMAKE_CURRENT_SOURCE_DIR}/tests/support/TestMain.cpp)
  target_link_libraries(${t} PRIVATE ${folder} GTest::gtest GTest::gmock Qt6::Test)
  target_include_directories(${t} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  target_compile_definitions(${t} PRIVATE
      WLX_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/tests/${folder}/fixtures")
  target_precompile_headers(${t} PRIVATE ${WLX_PCH_HEADERS} <gtest/gtest.h>)
  wlx_autogen_follows_sources(${t})
  add_test(NAME ${folder} COMMAND ${t})
  set_tests_properties(${folder} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=new_delete_type_mismatch=0:detect_leaks=1;UBSAN_OPTIONS=print_stacktrace=1;QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox --disable-gpu"
      TIMEOUT 600)
endfunction()

function(wlx_bench)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/bench/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(wlx_bench ${srcs})
  target_link_libraries(wlx_bench PRIVATE ${WLX_LIBS} benchmark::benchmark)
  target_include_directories(wlx_bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
endfunction()

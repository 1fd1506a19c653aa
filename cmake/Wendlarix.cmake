# Helpers that turn each source folder into one static library, each tests/<folder> into one
# test executable and bench/ into one benchmark executable. Sources are picked up by glob, so a
# new file needs no edit here.

# Test folders whose tests host web pages. Qt WebEngine's own library trips AddressSanitizer's
# new/delete size check, so only these run with it off (new_delete_type_mismatch=0) and get the
# Chromium switches the engine needs as root; every other test executable keeps the check on.
# A folder joins the list with its first test that loads a page (browser/ is the one expected).
set(WLX_PAGE_TEST_FOLDERS browser)
# Every test suite (the first name of TEST and TEST_F) of a test executable is a ctest entry of
# its own, named <folder>.<suite>, so ctest spreads the suites over the cores, a slow machine
# makes a suite slower but not red, and a failure names its suite (the output names the test).
# The page-test executables have an entry per subfolder of their tests instead (see wlx_test).
# Each entry may take this many seconds for each of its tests, on top of a fixed part and up to
# an hour: generous, for a machine loaded by other work (a suite of one long randomised test
# takes minutes there). Page tests wait for the engine's processes.
set(WLX_TEST_SECONDS_PER_CASE 120)
set(WLX_PAGE_TEST_SECONDS_PER_CASE 300)
set(WLX_TEST_SECONDS_BASE 900)
set(WLX_TEST_SECONDS_MAX 3600)

# The layering of the folders (scripts/check-layers.sh) is checked before any library builds:
# every library depends on the check, which reruns whenever a source file changes.
# The layered folders, lowest first; scripts/check-layers.sh holds the same order.
set(WLX_LAYER_FOLDERS platform RUV Common net settings controls themes bookmarks browser converter)
set(WLX_LAYER_PATTERNS "")
foreach(d ${WLX_LAYER_FOLDERS} tests bench fuzz docs)
  list(APPEND WLX_LAYER_PATTERNS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp)
endforeach()
# GLOB_RECURSE: the subfolders of a folder (browser/pages/, tests/browser/pages/) are checked too.
file(GLOB_RECURSE WLX_LAYER_SOURCES CONFIGURE_DEPENDS ${WLX_LAYER_PATTERNS})
add_custom_command(
    OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/wlx_layers.stamp
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/scripts/check-layers.sh ${CMAKE_CURRENT_SOURCE_DIR}
            ${CMAKE_CURRENT_BINARY_DIR}/wlx_layers.stamp
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/scripts/check-layers.sh ${WLX_LAYER_SOURCES}
    COMMENT "Checking that no include points to a higher layer"
    VERBATIM)
add_custom_target(wlx_check_layers ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/wlx_layers.stamp)

set(WLX_PCH_HEADERS <QtCore/QString> <QtCore/QByteArray> <QtCore/QStringList> <QtCore/QList>
    <QtCore/QHash> <QtCore/QMap> <QtCore/QVariant> <functional> <memory> <vector> <string>)
# The release build compiles once from nothing on a user's machine, where reading the widget
# headers again in every batch takes about a sixth of its time: there the precompiled header also
# holds the headers that most batches read. The test and fuzz builds keep the short list, so the
# fuzz build, which compiles file by file, still fails on a source that lacks one of these.
if(CMAKE_BUILD_TYPE STREQUAL "Release")
  list(APPEND WLX_PCH_HEADERS <algorithm> <array> <cstdint> <map>
       <QtCore/QObject> <QtCore/QPointer> <QtCore/QFileInfo> <QtCore/QDir> <QtCore/QFile>
       <QtCore/QScopeGuard> <QtCore/QScopedValueRollback> <QtCore/QUrl> <QtCore/QRegularExpression>
       <QtCore/QTimer> <QtGui/QPainter> <QtGui/QKeyEvent> <QtGui/QMouseEvent> <QtGui/QAction>
       <QtWidgets/QWidget> <QtWidgets/QApplication> <QtWidgets/QMenu> <QtWidgets/QDialog>
       <QtWidgets/QTreeView> <QtWidgets/QHeaderView> <QtWidgets/QStyledItemDelegate>
       <QtWidgets/QMessageBox> <QtWidgets/QBoxLayout> <QtWidgets/QGridLayout>
       <QtWidgets/QLineEdit> <QtWidgets/QLabel> <QtWidgets/QPushButton>)
endif()
set(WLX_LIBS "" CACHE INTERNAL "")

# The libraries (and the fuzz targets, which share their precompiled header) convert between
# bytes and text and build addresses from text only where the code says so.
set(WLX_LIBRARY_DEFINITIONS QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_URL_CAST_FROM_STRING)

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
  # The resource files compile in a target of their own that links nothing: a generated source
  # of a library waits for every library it links, so the library's rcc step would hold back its
  # sources, and those of every library above it, until all the libraries below were archived.
  set(qrcs ${srcs})
  list(FILTER qrcs INCLUDE REGEX "\\.qrc$")
  list(FILTER srcs EXCLUDE REGEX "\\.qrc$")
  add_library(${name} STATIC ${srcs})
  if(qrcs)
    add_library(${name}_resources OBJECT ${qrcs})
    set_target_properties(${name}_resources PROPERTIES AUTOMOC OFF AUTORCC ON)
    target_link_libraries(${name}_resources PRIVATE Qt6::Core)
    target_sources(${name} PRIVATE $<TARGET_OBJECTS:${name}_resources>)
  endif()
  add_dependencies(${name} wlx_check_layers)
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${deps} Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network)
  target_compile_definitions(${name} PRIVATE ${WLX_LIBRARY_DEFINITIONS})
  if(name STREQUAL "platform")
    target_precompile_headers(${name} PRIVATE ${WLX_PCH_HEADERS})
  else()
    target_precompile_headers(${name} REUSE_FROM platform)
  endif()
  # The moc output of a library compiles without the precompiled header, so that it need not wait
  # for it: in a build from nothing the moc files compile while the header itself is compiled.
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp
                              PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  if(WLX_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
  wlx_autogen_follows_sources(${name})
  set(WLX_LIBS ${WLX_LIBS} ${name} CACHE INTERNAL "")
endfunction()

# tests/<folder>/ and every subfolder of it (tests/browser/pages/ ...) make test_<folder>;
# fixtures/ folders hold data, not sources.
function(wlx_test folder)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/${folder}/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/tests/${folder}/*.h)
  list(FILTER srcs EXCLUDE REGEX "/fixtures/")
  # The converter's sample plug-ins are modules of their own (see CMakeLists.txt).
  list(FILTER srcs EXCLUDE REGEX "/tests/converter/plugins/")
  list(FILTER srcs EXCLUDE REGEX "/tests/browser/plugins/sample/")
  set(has_cpp ${srcs})
  list(FILTER has_cpp INCLUDE REGEX "\\.cpp$")
  set_property(GLOBAL APPEND PROPERTY WLX_TEST_FOLDERS ${folder})
  if(NOT has_cpp)
    return()
  endif()
  if(NOT TARGET ${folder})
    message(FATAL_ERROR "tests/${folder}/ holds tests but there is no library ${folder} to test")
  endif()
  set(t test_${folder})
  add_executable(${t} ${srcs} ${CMAKE_CURRENT_SOURCE_DIR}/tests/support/TestMain.cpp)
  target_link_libraries(${t} PRIVATE ${folder} GTest::gtest GTest::gmock Qt6::Test)
  target_include_directories(${t} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  target_compile_definitions(${t} PRIVATE
      WLX_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/tests/${folder}/fixtures"
      WLX_SOURCE_ROOT="${CMAKE_CURRENT_SOURCE_DIR}"
      WLX_SHIPPED_DEFAULTS="${CMAKE_CURRENT_BINARY_DIR}/default")
  # The shipped defaults the tests read, the drawn image strips among them, are the build's.
  if(TARGET wendlarix_defaults)
    add_dependencies(${t} wendlarix_defaults)
  endif()
  target_precompile_headers(${t} PRIVATE ${WLX_PCH_HEADERS} <gtest/gtest.h>)
  # Under the sanitizers the tests' own code is compiled without the optimizer: the code under
  # test keeps the build's level, and the test sources (gtest's macros expand to much code that
  # the sanitizers instrument) compile in about half the time.
  if(WLX_SANITIZE)
    target_compile_options(${t} PRIVATE -O0)
  endif()
  wlx_autogen_follows_sources(${t})
  set(env "QT_QPA_PLATFORM=offscreen" "UBSAN_OPTIONS=print_stacktrace=1")
  set(per_case ${WLX_TEST_SECONDS_PER_CASE})
  if(folder IN_LIST WLX_PAGE_TEST_FOLDERS)
    list(APPEND env "ASAN_OPTIONS=new_delete_type_mismatch=0:detect_leaks=1"
         "QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox --disable-gpu")
    set(per_case ${WLX_PAGE_TEST_SECONDS_PER_CASE})
  else()
    list(APPEND env "ASAN_OPTIONS=detect_leaks=1")
  endif()
  # A process of a page-test executable starts the engine, which costs more than most of its
  # suites take: there each subfolder of the tests (tests/browser/pages/ ...) is one entry.
  set(groups "")
  foreach(src IN LISTS srcs)
    file(RELATIVE_PATH rel ${CMAKE_CURRENT_SOURCE_DIR}/tests/${folder} ${src})
    set(group "-")
    if(folder IN_LIST WLX_PAGE_TEST_FOLDERS AND rel MATCHES "/")
      string(REGEX REPLACE "/.*" "" group "${rel}")
    endif()
    list(APPEND groups "${group}")
    list(APPEND group_srcs_${group} ${src})
  endforeach()
  list(REMOVE_DUPLICATES groups)
  list(SORT groups)
  set(filters "")
  foreach(group IN LISTS groups)
    wlx_test_suites("${group_srcs_${group}}" suites counts)
    # One entry per suite; a group's suites (each once, also one that spans groups) together.
    set(entries "")
    foreach(suite count IN ZIP_LISTS suites counts)
      if("${suite}.*" IN_LIST filters)
        continue()
      endif()
      list(APPEND filters ${suite}.*)
      if(group STREQUAL "-")
        list(APPEND entries "${folder}.${suite}|${suite}.*|${count}")
      else()
        list(APPEND group_filter ${suite}.*)
        math(EXPR group_count "0${group_count} + ${count}")
      endif()
    endforeach()
    if(NOT group STREQUAL "-" AND group_filter)
      list(JOIN group_filter ":" joined)
      list(APPEND entries "${folder}.${group}|${joined}|${group_count}")
    endif()
    unset(group_filter)
    unset(group_count)
    foreach(entry IN LISTS entries)
      string(REPLACE "|" ";" parts "${entry}")
      list(GET parts 0 name)
      list(GET parts 1 filter)
      list(GET parts 2 count)
      add_test(NAME ${name} COMMAND ${t} --gtest_filter=${filter})
      math(EXPR limit "${WLX_TEST_SECONDS_BASE} + ${per_case} * ${count}")
      if(limit GREATER WLX_TEST_SECONDS_MAX)
        set(limit ${WLX_TEST_SECONDS_MAX})
      endif()
      # The larger entries start first, so the last one to finish is a short one.
      set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${limit} COST ${count} LABELS ${folder})
    endforeach()
  endforeach()
  # Whatever the scan above did not see (a test macro written across lines, say) runs here, so
  # no test is left out silently; normally it runs nothing.
  list(JOIN filters ":" exclude)
  set(name ${folder}.others)
  add_test(NAME ${name} COMMAND ${t} --gtest_filter=-${exclude})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${WLX_TEST_SECONDS_MAX} LABELS ${folder})
endfunction()

# The test suites named in the test sources Srcs and the number of tests of each, in the order
# of their names (suites that gtest runs; those named DISABLED_ run nothing and get no entry).
function(wlx_test_suites srcs out_suites out_counts)
  set(all "")
  foreach(src IN LISTS srcs)
    if(NOT src MATCHES "\\.cpp$")
      continue()
    endif()
    file(STRINGS ${src} lines REGEX "^[ \t]*TEST(_F)?[ \t]*\\([ \t]*[A-Za-z0-9_]+[ \t]*,")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*TEST(_F)?[ \t]*\\([ \t]*([A-Za-z0-9_]+).*" "\\2" suite "${line}")
      if(NOT suite MATCHES "^DISABLED_")
        list(APPEND all ${suite})
      endif()
    endforeach()
  endforeach()
  set(suites ${all})
  list(REMOVE_DUPLICATES suites)
  list(SORT suites)
  set(counts "")
  foreach(suite IN LISTS suites)
    set(rest ${all})
    list(FILTER rest INCLUDE REGEX "^${suite}$")
    list(LENGTH rest n)
    list(APPEND counts ${n})
  endforeach()
  set(${out_suites} ${suites} PARENT_SCOPE)
  set(${out_counts} ${counts} PARENT_SCOPE)
endfunction()

# Fails the configure when a test source lies where no test executable takes it: directly in
# tests/, or in tests/<name>/ for a name that wlx_test was not called with. Together with the
# recursive glob of wlx_test this leaves no place where a test would silently not run. The
# check itself is cmake/CheckTestFolders.cmake, which the ctest test_folders_check also runs
# against a tree with a stray test to see it fail.
function(wlx_check_test_folders)
  get_property(folders GLOBAL PROPERTY WLX_TEST_FOLDERS)
  set(WLX_CHECK_ROOT ${CMAKE_CURRENT_SOURCE_DIR})
  set(WLX_CHECK_FOLDERS ${folders})
  include(${CMAKE_CURRENT_SOURCE_DIR}/cmake/CheckTestFolders.cmake)
  string(REPLACE ";" "," folder_list "${folders}")
  add_test(NAME test_folders_check
           COMMAND ${CMAKE_COMMAND} -DWLX_SELF_TEST=ON -DWLX_CHECK_FOLDERS=${folder_list}
                   -DWLX_CHECK_SCRATCH=${CMAKE_CURRENT_BINARY_DIR}/test_folders_check
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/CheckTestFolders.cmake)
endfunction()

function(wlx_bench)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/bench/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(wlx_bench ${srcs})
  target_link_libraries(wlx_bench PRIVATE ${WLX_LIBS} benchmark::benchmark)
  target_include_directories(wlx_bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  # The HTTP benchmark's peer: libcurl in the benchmark's own process (scripts/deps.sh bench).
  if(WLX_BENCH_BASELINES)
    find_package(CURL REQUIRED)
  else()
    find_package(CURL QUIET)
  endif()
  if(CURL_FOUND)
    target_link_libraries(wlx_bench PRIVATE CURL::libcurl)
    target_compile_definitions(wlx_bench PRIVATE WLX_BENCH_LIBCURL)
  endif()
  # The figures come from a release build; the sanitizer build only sees that it compiles.
  if(WLX_SANITIZE)
    target_compile_options(wlx_bench PRIVATE -O0)
  endif()
endfunction()

# The programs that draw the pictures in docs/ (docs/shots/*.cpp, one program each, named after
# its file in lower case with words joined by "_": TabStripShot.cpp -> tabstrip_shot). Built
# with the project (not in the fuzzing build), run by hand under a display; no test. Called
# once every folder has its library.
function(wlx_screenshots)
  if(NOT TARGET controls OR WLX_FUZZ)
    return()
  endif()
  file(GLOB shots CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/docs/shots/*.cpp)
  foreach(src ${shots})
    get_filename_component(base ${src} NAME_WE)
    string(REGEX REPLACE "Shot$" "_shot" exe ${base})
    string(TOLOWER ${exe} exe)
    add_executable(${exe} ${src})
    target_link_libraries(${exe} PRIVATE controls $<TARGET_NAME_IF_EXISTS:themes> $<TARGET_NAME_IF_EXISTS:converter> Qt6::Test)
    wlx_autogen_follows_sources(${exe})
    # Pictures that read the shipped defaults find them beside the program.
    if(TARGET wendlarix_defaults)
      add_dependencies(${exe} wendlarix_defaults)
    endif()
  endforeach()
endfunction()
cmake_language(DEFER CALL wlx_screenshots)

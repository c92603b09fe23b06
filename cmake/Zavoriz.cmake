# Build helpers shared by every folder.
#
# The app is split into one static library per feature folder so that each builds, links and
# tests on its own. zavoriz_core and zavoriz_ui are the aggregates of DESIGN.md: every core
# library and every view library. Each library names the libraries it builds on in DEPS, which
# gives the linker its order.

include(GoogleTest)

# Precompiled headers: Qt's, GoogleTest's and the standard library's headers, and the app's Value,
# are parsed once per build instead of once per translation unit. GCC uses a precompiled header
# only where the flags that change its meaning (-O, the QT_*_LIB modules it checks) are those it
# was built with, so there is one for each kind of target, each built by a small target of its
# own and reused by every target of that kind: tests (-O0, Qt Test, GoogleTest), core libraries,
# tools and benchmarks (Qt Core), and view libraries (Qt Widgets). -Winvalid-pch reports a target
# that cannot use its header. The plain C++ packages have none. -DZAVORIZ_PCH=OFF builds without.
option(ZAVORIZ_PCH "Precompile the Qt, GoogleTest and standard library headers" ON)
if(ZAVORIZ_FUZZ)
  set(ZAVORIZ_PCH OFF)
endif()
set(ZAVORIZ_PCH_STD <algorithm> <cmath> <functional> <map> <memory> <optional> <string>
    <utility> <vector>)
# With the app's most included headers (cmake/pch_app.h): value.h alone is included by 160 library
# files and 74 test files, and each spent a third of a second building the std::variant in it.
set(ZAVORIZ_PCH_CORE ${ZAVORIZ_PCH_STD} <QtCore> <QtConcurrent/QtConcurrentRun>
    "${CMAKE_CURRENT_LIST_DIR}/pch_app.h")
set(ZAVORIZ_PCH_UI ${ZAVORIZ_PCH_CORE} <QtGui> <QtWidgets>)
set(ZAVORIZ_PCH_TESTS ${ZAVORIZ_PCH_UI} <QtTest> <gtest/gtest.h>)

# Qt Test without the definitions it adds to every target that links it, QT_TESTCASE_BUILDDIR
# and QT_TESTCASE_SOURCEDIR: absolute paths of the target's folders (for QFINDTESTDATA, which no
# test uses). They differ from folder to folder and from checkout to checkout, so they would keep
# the tests from sharing one precompiled header and other checkouts from hitting the compiler
# cache. Tests get it through the test main.
add_library(zavoriz_qt_test INTERFACE)
target_link_libraries(zavoriz_qt_test INTERFACE $<LINK_ONLY:Qt6::Test>)
target_include_directories(zavoriz_qt_test SYSTEM INTERFACE
                           $<TARGET_PROPERTY:Qt6::Test,INTERFACE_INCLUDE_DIRECTORIES>)
target_compile_definitions(zavoriz_qt_test INTERFACE QT_TESTLIB_LIB)

# zavoriz_use_pch(<target> CORE|UI|TESTS): the target compiles with that precompiled header.
# Its generated moc file does not: each class's moc code is included by the class's own source
# file, so the file is empty and loading the header would be its whole cost.
function(zavoriz_use_pch target kind)
  if(ZAVORIZ_PCH)
    string(TOLOWER ${kind} lower)
    target_precompile_headers(${target} REUSE_FROM zavoriz_pch_${lower})
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
                                PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
endfunction()

function(zavoriz_add_children dir)
  if(NOT EXISTS ${dir})
    return()
  endif()
  file(GLOB children LIST_DIRECTORIES true ${dir}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# One set of warnings for every target.
# -Wno-dangling-else: EXPECT_* inside a bare if; -Wno-trigraphs: Dart's ??= in sources.
function(zavoriz_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter
                         $<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>
                         -Wno-missing-field-initializers -Wno-dangling-else -Wno-trigraphs)
endfunction()

# zavoriz_moc_if_needed(<target>): moc runs only for a target whose files declare a meta-object
# class (Q_OBJECT, Q_GADGET, Q_NAMESPACE) or include a moc file. Most tests and many libraries have
# none, and for each of them the moc step still scanned every file, wrote an empty file and compiled
# it: two build steps per target for nothing. Looks where moc itself looks: the target's files and
# the header beside each source file. Called once the whole project is read (cmake_language DEFER),
# so sources a folder adds later with target_sources count too (zavoriz_defer_moc_check).
function(zavoriz_defer_moc_check target)
  # A deferred call reads its arguments when it runs: EVAL fixes the name now.
  cmake_language(EVAL CODE
                 "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL zavoriz_moc_if_needed [[${target}]])")
endfunction()

function(zavoriz_moc_if_needed target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  foreach(source ${sources})
    if(source MATCHES "\\$<")
      return()
    endif()
    if(NOT IS_ABSOLUTE ${source})
      set(source ${dir}/${source})
    endif()
    set(candidates ${source})
    if(source MATCHES "\\.cpp$")
      string(REGEX REPLACE "\\.cpp$" "" stem ${source})
      list(APPEND candidates ${stem}.h ${stem}_p.h)
    endif()
    foreach(file ${candidates})
      if(EXISTS ${file})
        file(STRINGS ${file} found LIMIT_COUNT 1
             REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE|#include +[\"<](moc_[^\">]*|[^\">]*\\.moc)[\">]")
        if(found)
          return()
        endif()
      endif()
    endforeach()
  endforeach()
  set_target_properties(${target} PROPERTIES AUTOMOC OFF)
endfunction()

# moc sees only the project's own include folders (cmake/moc-own-includes says why): every
# target with AUTOMOC runs it through a small script that passes the real moc and this checkout's
# folders. Set once the whole project is read, on the targets of every folder.
function(zavoriz_own_moc_for_all_targets)
  get_target_property(moc Qt6::moc IMPORTED_LOCATION)
  if(NOT moc)
    get_target_property(moc Qt6::moc LOCATION)
  endif()
  set(script ${CMAKE_BINARY_DIR}/zavoriz-moc)
  file(WRITE ${script}.in "#!/bin/sh\nexec \"${CMAKE_SOURCE_DIR}/cmake/moc-own-includes\" \"${moc}\" \"${CMAKE_SOURCE_DIR}\" \"${CMAKE_BINARY_DIR}\" \"$@\"\n")
  file(COPY_FILE ${script}.in ${script} ONLY_IF_DIFFERENT)
  file(CHMOD ${script} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
       WORLD_READ WORLD_EXECUTE)
  set(folders ${CMAKE_SOURCE_DIR})
  while(folders)
    list(POP_FRONT folders folder)
    get_property(children DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${children})
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(automoc ${target} AUTOMOC)
      if(automoc)
        set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE ${script})
      endif()
    endforeach()
  endwhile()
endfunction()

# The batches of a library: <batch> files each (empty: ZAVORIZ_LIBRARY_BATCH), the <alone> files
# each on its own.
function(zavoriz_batches name batch alone)
  if(NOT batch)
    set(batch ${ZAVORIZ_LIBRARY_BATCH})
  endif()
  set_target_properties(${name} PROPERTIES UNITY_BUILD_BATCH_SIZE ${batch})
  if(alone)
    set_source_files_properties(${alone} TARGET_DIRECTORY ${name} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
endfunction()

# Files per batch of a library unless it says otherwise. Each batch pays about a second for the
# headers its files share, so fuller batches save that many seconds, as long as no batch grows
# into a step of its own that the rest of the build waits for (over ~10 s on one core).
set(ZAVORIZ_LIBRARY_BATCH 8)

# zavoriz_library(<name> [UI] [BATCH <n>] SOURCES <files...> [ALONE <files...>] [DEPS <targets...>])
# A core library links Qt Core/Gui/Network/Concurrent, SQLite and nlohmann-json by default;
# a UI library adds Widgets, Svg and QCustomPlot. DEPS names the other libraries it builds on.
# BATCH: files per batch instead of ZAVORIZ_LIBRARY_BATCH: fewer for a library of heavy files,
# more for one of light files. ALONE: files (also in SOURCES) heavy enough to take a batch's time
# on their own; each compiles by itself, outside the batches.
function(zavoriz_library name)
  cmake_parse_arguments(ARG "UI" "BATCH" "SOURCES;ALONE;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  zavoriz_batches(${name} "${ARG_BATCH}" "${ARG_ALONE}")
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC Qt6::Core Qt6::Gui Qt6::Network Qt6::Concurrent
                        SQLite::SQLite3 nlohmann_json::nlohmann_json ${ARG_DEPS})
  zavoriz_warnings(${name})
  if(ARG_UI)
    target_link_libraries(${name} PUBLIC Qt6::Widgets Qt6::Svg QCustomPlotQt6::QCustomPlotQt6)
    set_property(GLOBAL APPEND PROPERTY ZAVORIZ_UI_LIBRARIES ${name})
    zavoriz_use_pch(${name} UI)
  else()
    set_property(GLOBAL APPEND PROPERTY ZAVORIZ_CORE_LIBRARIES ${name})
    zavoriz_use_pch(${name} CORE)
  endif()
  zavoriz_defer_moc_check(${name})
endfunction()

# zavoriz_pure_library(<name> SOURCES <files...> [INCLUDE <dir>] [BATCH <n>] [ALONE <files...>]
#                      [DEPS <targets...>])
# A library of plain C++20 with no Qt (the codecs and the script interpreter). BATCH and ALONE
# as for zavoriz_library.
function(zavoriz_pure_library name)
  cmake_parse_arguments(ARG "" "INCLUDE;BATCH" "SOURCES;ALONE;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  zavoriz_batches(${name} "${ARG_BATCH}" "${ARG_ALONE}")
  if(ARG_INCLUDE)
    target_include_directories(${name} PUBLIC ${ARG_INCLUDE})
  else()
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  set_property(GLOBAL APPEND PROPERTY ZAVORIZ_PURE_LIBRARIES ${name})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  zavoriz_warnings(${name})
endfunction()

# zavoriz_defer_feature_queries(<target>): a test or benchmark binary that can run a query has the
# features' domain fetches and catalogue tables registered as it is loaded, as the app registers
# them at start-up (tests/support/feature_queries_on_load.cpp). Decided once the whole project
# is read: the binary gets them when zavoriz_query is among the libraries it links, directly or
# not.
function(zavoriz_defer_feature_queries target)
  cmake_language(EVAL CODE
                 "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL zavoriz_link_feature_queries_if_needed [[${target}]])")
endfunction()

function(zavoriz_link_feature_queries_if_needed target)
  if(NOT TARGET zavoriz_feature_queries_on_load OR NOT TARGET zavoriz_query)
    return()
  endif()
  get_target_property(pending ${target} LINK_LIBRARIES)
  set(seen "")
  while(pending)
    list(POP_FRONT pending lib)
    if(lib IN_LIST seen OR NOT TARGET ${lib})
      continue()
    endif()
    if(lib STREQUAL "zavoriz_query")
      target_link_libraries(${target} PRIVATE zavoriz_feature_queries_on_load)
      return()
    endif()
    list(APPEND seen ${lib})
    get_target_property(aliased ${lib} ALIASED_TARGET)
    get_target_property(imported ${lib} IMPORTED)
    if(aliased OR imported)
      continue()
    endif()
    get_target_property(deps ${lib} INTERFACE_LINK_LIBRARIES)
    if(deps)
      list(APPEND pending ${deps})
    endif()
  endwhile()
endfunction()

# zavoriz_test(<name> [BATCH <n>] SOURCES <files...> [DEPS <targets...>])
# One test binary per area, all on the shared main (an offscreen QApplication). Another call
# with the same name (in a sub-folder, say) adds its files and libraries to that binary: each
# binary costs a link and a moc step, and fuller batches compile faster. BATCH: files per batch.
function(zavoriz_test name)
  cmake_parse_arguments(ARG "" "BATCH" "SOURCES;DEPS" ${ARGN})
  list(TRANSFORM ARG_DEPS REPLACE "^Qt6::Test$" zavoriz_qt_test)
  if(ARG_BATCH)
    set(batch UNITY_BUILD_BATCH_SIZE ${ARG_BATCH})
  endif()
  if(TARGET test_${name})
    target_sources(test_${name} PRIVATE ${ARG_SOURCES})
    target_link_libraries(test_${name} PRIVATE ${ARG_DEPS})
    if(ARG_BATCH)
      set_target_properties(test_${name} PROPERTIES ${batch})
    endif()
    return()
  endif()
  add_executable(test_${name} ${ARG_SOURCES})
  if(ARG_BATCH)
    set_target_properties(test_${name} PROPERTIES ${batch})
  endif()
  set_target_properties(test_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(test_${name} PRIVATE zavoriz_test_main ${ARG_DEPS})
  target_include_directories(test_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  zavoriz_warnings(test_${name})
  # Test code itself is not optimised (the code under test is, in its library): GoogleTest's
  # macros compile faster at -O0.
  target_compile_options(test_${name} PRIVATE -O0)
  # __FILE__ (in GoogleTest's failure messages) relative to the checkout: batched files are
  # included by absolute path, which would make every test file differ between checkouts in the
  # compiler cache.
  target_compile_options(test_${name} PRIVATE -fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=)
  zavoriz_use_pch(test_${name} TESTS)
  zavoriz_defer_moc_check(test_${name})
  zavoriz_defer_feature_queries(test_${name})
  # Screenshots go to build/screenshots (compiled into the test main).
  zavoriz_run_tests(test_${name})
endfunction()

# zavoriz_run_tests(<test target> [PREFIX <name prefix>] [ENVIRONMENT <VAR=value...>]
#                   [FILTER <GoogleTest filter>])
# Registers a test binary with ctest: by default as one ctest test that runs all of its cases in
# one process (starting a process costs more than most cases: one per case made the test run a
# third slower), named after the binary; -DZAVORIZ_CTEST_PER_CASE=ON registers each case on its
# own instead, for picking cases with `ctest -R`. A failure prints the binary's output, which
# names the case; `<binary> --gtest_filter=...` runs chosen cases. FILTER runs only the cases it
# selects (a binary's cases that run once more in another time zone). Called in the folder that
# made the binary (its first zavoriz_test).
option(ZAVORIZ_CTEST_PER_CASE "One ctest test per GoogleTest case instead of per binary" OFF)
function(zavoriz_run_tests target)
  cmake_parse_arguments(ARG "" "PREFIX;FILTER" "ENVIRONMENT" ${ARGN})
  set(environment "QT_QPA_PLATFORM=offscreen" ${ARG_ENVIRONMENT})
  set(filter "")
  if(ZAVORIZ_CTEST_PER_CASE)
    if(ARG_FILTER)
      set(filter TEST_FILTER "${ARG_FILTER}")
    endif()
    gtest_discover_tests(${target} TEST_PREFIX "${ARG_PREFIX}" DISCOVERY_TIMEOUT 60 ${filter}
                         PROPERTIES ENVIRONMENT "${environment}")
  else()
    if(ARG_FILTER)
      set(filter "--gtest_filter=${ARG_FILTER}")
    endif()
    add_test(NAME ${ARG_PREFIX}${target} COMMAND ${target} ${filter})
    set_tests_properties(${ARG_PREFIX}${target} PROPERTIES ENVIRONMENT "${environment}")
  endif()
endfunction()

# zavoriz_bench(<name> [QT_MAIN] SOURCES <files...> [DEPS <targets...>])
# QT_MAIN links in the shared main() that starts a QCoreApplication.
function(zavoriz_bench name)
  cmake_parse_arguments(ARG "QT_MAIN" "" "SOURCES;DEPS" ${ARGN})
  if(ARG_QT_MAIN)
    list(APPEND ARG_SOURCES ${CMAKE_SOURCE_DIR}/bench/qt_core_main.cpp)
  endif()
  add_executable(bench_${name} ${ARG_SOURCES})
  set_target_properties(bench_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  target_link_libraries(bench_${name} PRIVATE benchmark::benchmark ${ARG_DEPS})
  target_include_directories(bench_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  zavoriz_warnings(bench_${name})
  # A benchmark of a plain C++ package has no Qt to precompile.
  get_property(pure GLOBAL PROPERTY ZAVORIZ_PURE_LIBRARIES)
  set(kind "")
  foreach(dep ${ARG_DEPS})
    if(dep MATCHES "_ui$")
      set(kind UI)
    elseif(NOT dep IN_LIST pure AND NOT kind)
      set(kind CORE)
    endif()
  endforeach()
  if(kind)
    zavoriz_use_pch(bench_${name} ${kind})
  endif()
  zavoriz_defer_moc_check(bench_${name})
  zavoriz_defer_feature_queries(bench_${name})
endfunction()

# Called once after every library exists: builds the two aggregates.
function(zavoriz_finish_libraries)
  get_property(core GLOBAL PROPERTY ZAVORIZ_CORE_LIBRARIES)
  get_property(ui GLOBAL PROPERTY ZAVORIZ_UI_LIBRARIES)
  list(REMOVE_ITEM core zavoriz_startup)
  add_library(zavoriz_core INTERFACE)
  if(core)
    target_link_libraries(zavoriz_core INTERFACE ${core})
  endif()
  add_library(zavoriz_ui INTERFACE)
  target_link_libraries(zavoriz_ui INTERFACE zavoriz_core)
  if(ui)
    target_link_libraries(zavoriz_ui INTERFACE ${ui})
  endif()
endfunction()

# The targets that build the precompiled headers: each has the flags and Qt modules of the
# targets that reuse its header.
if(ZAVORIZ_PCH)
  foreach(kind core ui tests)
    add_library(zavoriz_pch_${kind} OBJECT ${CMAKE_CURRENT_LIST_DIR}/pch.cpp)
    set_target_properties(zavoriz_pch_${kind} PROPERTIES AUTOMOC OFF UNITY_BUILD OFF
        CXX_COMPILER_LAUNCHER "sh;${CMAKE_CURRENT_LIST_DIR}/fresh_pch.sh;${CMAKE_CXX_COMPILER_LAUNCHER}")
    zavoriz_warnings(zavoriz_pch_${kind})
    target_include_directories(zavoriz_pch_${kind} PRIVATE ${CMAKE_SOURCE_DIR}/src)
  endforeach()
  target_link_libraries(zavoriz_pch_core PRIVATE Qt6::Core Qt6::Gui Qt6::Network Qt6::Concurrent)
  target_link_libraries(zavoriz_pch_ui PRIVATE Qt6::Core Qt6::Gui Qt6::Network Qt6::Concurrent
                        Qt6::Widgets Qt6::Svg)
  target_link_libraries(zavoriz_pch_tests PRIVATE Qt6::Core Qt6::Gui Qt6::Network Qt6::Concurrent
                        Qt6::Widgets Qt6::Svg zavoriz_qt_test GTest::gtest GTest::gmock)
  target_compile_options(zavoriz_pch_tests PRIVATE -O0)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # Without the source's time stamp in it, the header can come from the compiler cache.
    foreach(kind core ui tests)
      target_compile_options(zavoriz_pch_${kind} PRIVATE -Xclang -fno-pch-timestamp)
    endforeach()
  endif()
  target_precompile_headers(zavoriz_pch_core PRIVATE ${ZAVORIZ_PCH_CORE})
  target_precompile_headers(zavoriz_pch_ui PRIVATE ${ZAVORIZ_PCH_UI})
  target_precompile_headers(zavoriz_pch_tests PRIVATE ${ZAVORIZ_PCH_TESTS})
endif()

# Build helpers shared by every folder.
#
# The app is split into one static library per feature folder so that each builds, links and
# tests on its own. zavoriz_core and zavoriz_ui are the aggregates of DESIGN.md: every core
# library and every view library. Each library names the libraries it builds on in DEPS, which
# gives the linker its order.

include(GoogleTest)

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

# zavoriz_library(<name> [UI] SOURCES <files...> [DEPS <targets...>])
# A core library links Qt Core/Gui/Network/Concurrent, SQLite and nlohmann-json by default;
# a UI library adds Widgets, Svg and QCustomPlot. DEPS names the other libraries it builds on.
function(zavoriz_library name)
  cmake_parse_arguments(ARG "UI" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC Qt6::Core Qt6::Gui Qt6::Network Qt6::Concurrent
                        SQLite::SQLite3 nlohmann_json::nlohmann_json ${ARG_DEPS})
  zavoriz_warnings(${name})
  if(ARG_UI)
    target_link_libraries(${name} PUBLIC Qt6::Widgets Qt6::Svg QCustomPlotQt6::QCustomPlotQt6)
    set_property(GLOBAL APPEND PROPERTY ZAVORIZ_UI_LIBRARIES ${name})
  else()
    set_property(GLOBAL APPEND PROPERTY ZAVORIZ_CORE_LIBRARIES ${name})
  endif()
endfunction()

# zavoriz_pure_library(<name> SOURCES <files...> [INCLUDE <dir>] [DEPS <targets...>])
# A library of plain C++20 with no Qt (the codecs and the script interpreter).
function(zavoriz_pure_library name)
  cmake_parse_arguments(ARG "" "INCLUDE" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  if(ARG_INCLUDE)
    target_include_directories(${name} PUBLIC ${ARG_INCLUDE})
  else()
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  zavoriz_warnings(${name})
endfunction()

# zavoriz_test(<name> SOURCES <files...> [DEPS <targets...>])
# One test binary per feature, all on the shared main (an offscreen QApplication).
function(zavoriz_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(test_${name} ${ARG_SOURCES})
  set_target_properties(test_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(test_${name} PRIVATE zavoriz_test_main ${ARG_DEPS})
  target_include_directories(test_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  zavoriz_warnings(test_${name})
  # Test code itself is not optimised (the code under test is, in its library): GoogleTest's
  # macros compile faster at -O0.
  target_compile_options(test_${name} PRIVATE -O0)
  # Screenshots go to build/screenshots (compiled into the test main).
  gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# zavoriz_bench(<name> SOURCES <files...> [DEPS <targets...>])
function(zavoriz_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(bench_${name} ${ARG_SOURCES})
  set_target_properties(bench_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  target_link_libraries(bench_${name} PRIVATE benchmark::benchmark ${ARG_DEPS})
  target_include_directories(bench_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  zavoriz_warnings(bench_${name})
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

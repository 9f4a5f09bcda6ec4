# Helpers shared by every folder's CMakeLists.txt.

# Warnings for our own targets only; third-party headers come in as SYSTEM.
add_library(ox_warnings INTERFACE)
target_compile_options(ox_warnings INTERFACE -Wall -Wextra)

# ox_add_library(<name> [INTERFACE] SOURCES ... [LIBS ...])
# Public headers are included from the repository root: #include <OxUtils/File.h>.
function(ox_add_library name)
  cmake_parse_arguments(ARG "INTERFACE" "" "SOURCES;LIBS" ${ARGN})
  if(ARG_INTERFACE)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_LIBS})
  else()
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LIBS} PRIVATE ox_warnings)
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  endif()
endfunction()

# ox_add_gtest(<exe> LABEL <unit|gpu|window|qml> [FILTER <gtest filter>] SOURCES ... LIBS ...)
# One executable per library target. Tests of another label in the same executable are
# registered with ox_discover_gtests and a filter that picks them.
function(ox_add_gtest exe)
  cmake_parse_arguments(ARG "" "LABEL;FILTER" "SOURCES;LIBS" ${ARGN})
  add_executable(${exe} ${ARG_SOURCES})
  target_link_libraries(${exe} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main ox_warnings)
  if(ARG_FILTER)
    ox_discover_gtests(${exe} LABEL ${ARG_LABEL} FILTER ${ARG_FILTER})
  else()
    ox_discover_gtests(${exe} LABEL ${ARG_LABEL})
  endif()
endfunction()

function(ox_discover_gtests exe)
  cmake_parse_arguments(ARG "" "LABEL;FILTER" "" ${ARGN})
  set(filter_args)
  if(ARG_FILTER)
    set(filter_args TEST_FILTER ${ARG_FILTER})
  endif()
  set(env)
  if(ARG_LABEL STREQUAL "qml")
    set(env ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_QUICK_BACKEND=software")
  endif()
  gtest_discover_tests(${exe} ${filter_args}
    DISCOVERY_MODE PRE_TEST
    # Cases are named by index or by their name generator, never by the raw bytes of a parameter.
    NO_PRETTY_VALUES
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES LABELS ${ARG_LABEL} ${env})
  if(ARG_LABEL STREQUAL "unit")
    set_property(GLOBAL APPEND PROPERTY OX_UNIT_TEST_TARGETS ${exe})
  endif()
endfunction()

# ox_add_qttest(<exe> LABEL <label> SOURCES ... LIBS ...): a Qt Test executable, one ctest entry.
function(ox_add_qttest exe)
  cmake_parse_arguments(ARG "" "LABEL" "SOURCES;LIBS" ${ARGN})
  add_executable(${exe} ${ARG_SOURCES})
  target_link_libraries(${exe} PRIVATE ${ARG_LIBS} Qt6::Test ox_warnings)
  add_test(NAME ${exe} COMMAND ${exe} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${exe} PROPERTIES LABELS ${ARG_LABEL}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_QUICK_BACKEND=software")
  if(ARG_LABEL STREQUAL "unit")
    set_property(GLOBAL APPEND PROPERTY OX_UNIT_TEST_TARGETS ${exe})
  endif()
endfunction()

# `unit_tests` builds every executable that holds unit tests (the sanitizer run builds only these).
function(ox_finish_unit_tests)
  get_property(targets GLOBAL PROPERTY OX_UNIT_TEST_TARGETS)
  add_custom_target(unit_tests)
  if(targets)
    add_dependencies(unit_tests ${targets})
  endif()
endfunction()

# ox_add_benchmark(<exe> SOURCES ... LIBS ...): a Google Benchmark program, never run by the tests.
function(ox_add_benchmark exe)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${exe} ${ARG_SOURCES})
  target_link_libraries(${exe} PRIVATE ${ARG_LIBS} benchmark::benchmark_main ox_warnings)
endfunction()

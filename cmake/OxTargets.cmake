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

# The Vulkan loader unloads the driver and the validation layer when the instance goes, and the
# layer keeps allocations in globals until then. Unloaded, their frames have no module name and
# no suppression can name them; so under the sanitizers an executable with gpu or window tests
# runs with a small preloaded library that keeps both loaded to the end (after the sanitizer
# runtime, which must come first), and with leaks of the layer suppressed (the file names which).
# The launcher covers all of the executable's tests.
function(ox_run_with_vulkan_leak_suppressions exe)
  if(NOT TARGET ox_keep_vulkan_loaded)
    find_library(OX_LAVAPIPE_DRIVER vulkan_lvp)
    find_library(OX_VALIDATION_LAYER VkLayer_khronos_validation)
    # A library that is not installed is left out (an empty name is skipped).
    foreach(library OX_LAVAPIPE_DRIVER OX_VALIDATION_LAYER)
      set(keep_${library} ${${library}})
      if(NOT ${library})
        set(keep_${library} "")
      endif()
    endforeach()
    add_library(ox_keep_vulkan_loaded SHARED ${PROJECT_SOURCE_DIR}/tests/OxGpu/support/KeepVulkanLoaded.c)
    target_compile_definitions(ox_keep_vulkan_loaded PRIVATE
      "OX_KEEP_LOADED=\"${keep_OX_LAVAPIPE_DRIVER}\",\"${keep_OX_VALIDATION_LAYER}\"")
    target_link_libraries(ox_keep_vulkan_loaded PRIVATE ${CMAKE_DL_LIBS})
  endif()
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
                  OUTPUT_VARIABLE asan_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
  add_dependencies(${exe} ox_keep_vulkan_loaded)
  set_target_properties(${exe} PROPERTIES CROSSCOMPILING_EMULATOR
    "env;LD_PRELOAD=${asan_runtime}:$<TARGET_FILE:ox_keep_vulkan_loaded>;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/OxGpu/support/vulkan-driver-leaks.supp")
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
  elseif(OX_SANITIZE AND (ARG_LABEL STREQUAL "gpu" OR ARG_LABEL STREQUAL "window"))
    ox_run_with_vulkan_leak_suppressions(${exe})
  endif()
  gtest_discover_tests(${exe} ${filter_args}
    DISCOVERY_MODE PRE_TEST
    # Cases are named by index or by their name generator, never by the raw bytes of a parameter.
    NO_PRETTY_VALUES
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    # A hang (a frame that never finishes) fails its test instead of the whole run.
    PROPERTIES LABELS ${ARG_LABEL} TIMEOUT 600 ${env})
  if(ARG_LABEL STREQUAL "unit")
    set_property(GLOBAL APPEND PROPERTY OX_UNIT_TEST_TARGETS ${exe})
  elseif(ARG_LABEL STREQUAL "gpu" OR ARG_LABEL STREQUAL "window")
    set_property(GLOBAL APPEND PROPERTY OX_DEVICE_TEST_TARGETS ${exe})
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

# `unit_tests` builds every executable that holds unit tests, `device_tests` every one that holds
# gpu or window tests (the sanitizer run builds only these).
function(ox_finish_unit_tests)
  get_property(targets GLOBAL PROPERTY OX_UNIT_TEST_TARGETS)
  add_custom_target(unit_tests)
  if(targets)
    add_dependencies(unit_tests ${targets})
  endif()
  get_property(device_targets GLOBAL PROPERTY OX_DEVICE_TEST_TARGETS)
  add_custom_target(device_tests)
  if(device_targets)
    list(REMOVE_DUPLICATES device_targets)
    add_dependencies(device_tests ${device_targets})
  endif()
endfunction()

# ox_add_benchmark(<exe> SOURCES ... LIBS ...): a Google Benchmark program, never run by the tests.
function(ox_add_benchmark exe)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${exe} ${ARG_SOURCES})
  target_link_libraries(${exe} PRIVATE ${ARG_LIBS} benchmark::benchmark_main ox_warnings)
endfunction()

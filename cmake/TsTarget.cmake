# Shared helpers for the project's targets.

# Warnings and strict Qt defines for one target.
function(ts_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(TS_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  # In a batch, every source is #included into one file, so gcc takes each
  # for a header and warns where a class of one uses a type of its own
  # anonymous namespace; compiled on its own, that source is fine.
  if(TS_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS QT_NO_CAST_FROM_BYTEARRAY QT_NO_URL_CAST_FROM_STRING)
endfunction()

# The common headers of cmake/pch/ts_pch.h, precompiled for a target of
# several sources when TS_PCH is on (GTEST: a test, with GoogleTest's).
# Usage: ts_target_pch(target sources [GTEST])
function(ts_target_pch target sources)
  cmake_parse_arguments(ARG "GTEST" "" "" ${ARGN})
  set(cpps ${sources})
  list(FILTER cpps INCLUDE REGEX "\\.cpp$")
  list(LENGTH cpps cpp_count)
  if(NOT TS_PCH OR cpp_count LESS 3)
    return()
  endif()
  target_precompile_headers(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch/ts_pch.h)
  # Without the headers' times in it, a cached precompiled header stays
  # usable in a fresh checkout (ccache).
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${target} PRIVATE -Xclang -fno-pch-timestamp)
  endif()
  if(ARG_GTEST)
    target_compile_definitions(${target} PRIVATE TS_PCH_GTEST)
  endif()
endfunction()

# Remembers the sources of `target` for the check that no two sources of one
# target define a file-local function of the same name (see
# scripts/check-file-local-names.py): in a batched compile they may meet.
function(ts_remember_sources target sources)
  foreach(src IN LISTS sources)
    if(src MATCHES "\\.cpp$")
      set_property(GLOBAL APPEND PROPERTY TS_TARGET_SOURCE_LINES "${target}\t${src}")
    endif()
  endforeach()
endfunction()

# Writes what ts_remember_sources kept to `file`, a line per source.
function(ts_write_remembered_sources file)
  get_property(lines GLOBAL PROPERTY TS_TARGET_SOURCE_LINES)
  list(JOIN lines "\n" text)
  file(CONFIGURE OUTPUT "${file}" CONTENT "${text}\n" @ONLY)
endfunction()

# A static library made of every source below the calling folder.
# Usage: ts_library(name DEPS lib1 lib2 ...)
function(ts_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  set(cpps ${srcs})
  list(FILTER cpps INCLUDE REGEX "\\.cpp$")
  if(NOT cpps)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  ts_remember_sources(${name} "${srcs}")
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  ts_target_defaults(${name})
  # A fuzzing build instruments the libraries, which hold every parser the
  # fuzz targets reach, for coverage; the tests built beside them are not.
  if(TS_BUILD_FUZZ)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
  ts_target_pch(${name} "${srcs}")
endfunction()

# One GoogleTest executable made of every test source in the calling folder.
# GUI tests get a QApplication on the offscreen platform, the others a QCoreApplication.
# FONT_SET_TESTS (a --gtest_filter pattern) names the tests that measure
# texts and layouts: they run once in each font set of tests/fonts, each
# run a test of its own named "<test> [fonts: <set>]" (a set that names
# tests of its own in TS_FONT_SET_TESTS_<set> runs just those); the other GUI tests
# run in the default set. A sanitized build runs them once, in the default
# set: the fonts change nothing the sanitizers look for.
# Usage: ts_test(name [GUI] DEPS lib1 ... [LABELS l1 ...] [FONT_SET_TESTS pattern])
function(ts_test name)
  cmake_parse_arguments(ARG "GUI" "FONT_SET_TESTS" "DEPS;LABELS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  ts_remember_sources(${name} "${srcs}")
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE ts_test_main_gui)
  else()
    target_link_libraries(${name} PRIVATE ts_test_main_core)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock Threads::Threads)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE
    TS_SOURCE_DIR="${PROJECT_SOURCE_DIR}" TS_BINARY_DIR="${PROJECT_BINARY_DIR}")
  ts_target_defaults(${name})
  ts_target_pch(${name} "${srcs}" GTEST)
  # Remembered by label, so a build can make just the tests one label runs.
  foreach(label ${ARG_LABELS})
    set_property(GLOBAL APPEND PROPERTY TS_TESTS_LABELLED_${label} ${name})
  endforeach()
  include(GoogleTest)
  # Sanitized code runs several times slower, and on a small busy machine a
  # test that computes (the chart renderer's picture comparisons) then
  # outlasts the plain build's limit.
  set(timeout 300)
  if(TS_SANITIZE OR TS_BUILD_FUZZ)
    set(timeout 900)
  endif()
  if(NOT ARG_FONT_SET_TESTS OR TS_SANITIZE OR TS_BUILD_FUZZ)
    gtest_discover_tests(${name}
      DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT ${timeout} LABELS "${ARG_LABELS}")
    return()
  endif()
  gtest_discover_tests(${name}
    TEST_FILTER "-${ARG_FONT_SET_TESTS}"
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300 LABELS "${ARG_LABELS}")
  foreach(set IN LISTS TS_FONT_SETS)
    set(filter "${ARG_FONT_SET_TESTS}")
    if(DEFINED TS_FONT_SET_TESTS_${set})
      set(filter "${TS_FONT_SET_TESTS_${set}}")
    endif()
    gtest_discover_tests(${name}
      TEST_FILTER "${filter}"
      TEST_SUFFIX " [fonts: ${set}]"
      DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT 300 LABELS "${ARG_LABELS}" ENVIRONMENT "FONTCONFIG_FILE=${TS_FONT_SET_FILE_${set}}")
  endforeach()
endfunction()

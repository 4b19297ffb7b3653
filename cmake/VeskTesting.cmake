# vesk_gtest(NAME name SOURCES ... LIBS ... LABELS unit|integration|e2e [tsan] [TIMEOUT s])
# Builds one GoogleTest program and registers it with CTest under its labels.
# The label "tsan" marks threaded tests that the TSan tree runs as well; that tree builds and
# registers only those (the others stay defined, outside "all").
find_package(GTest QUIET)
find_package(Threads REQUIRED)

# The test programs' own code is compiled without optimisation: with the sanitizers, -O1 makes
# each of these files two to three times as slow to compile, and what a test spends its time in
# is the code under test, which keeps the build's optimisation. A precompiled header is built
# as the programs that reuse it are.
function(vesk_test_code target)
  target_compile_options(${target} PRIVATE -O0)
endfunction()

# The headers nearly every GoogleTest program includes, compiled once for all of them: each
# test program reuses this precompiled header (a test's own defines and include folders do not
# change these headers).
add_library(vesk_gtest_pch OBJECT EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/PchAnchor.cpp)
target_link_libraries(vesk_gtest_pch PRIVATE GTest::gtest GTest::gmock Threads::Threads)
# Compiled as the test programs are (position-independent executables), or clang refuses it.
set_target_properties(vesk_gtest_pch PROPERTIES POSITION_INDEPENDENT_CODE OFF)
target_compile_options(vesk_gtest_pch PRIVATE -fPIE)
vesk_test_code(vesk_gtest_pch)
target_precompile_headers(vesk_gtest_pch PRIVATE
    <gtest/gtest.h> <gmock/gmock.h> <algorithm> <atomic> <chrono> <condition_variable>
    <cstdio> <cstdlib> <cstring> <fstream> <functional> <map> <memory> <mutex> <set>
    <sstream> <string> <thread> <utility> <vector>)

function(vesk_gtest)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_precompile_headers(${T_NAME} REUSE_FROM vesk_gtest_pch)
  vesk_test_code(${T_NAME})
  vesk_warnings(${T_NAME})
  if(VESK_SANITIZE STREQUAL "thread" AND NOT "tsan" IN_LIST T_LABELS)
    set_target_properties(${T_NAME} PROPERTIES EXCLUDE_FROM_ALL ON)
    return()
  endif()
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT})
  # Without the caller's TZ (a test that needs a zone sets it itself): with devcloud a test then
  # takes the fixture's fixed noon zone (DevCloudFixture), otherwise the machine's zone.
  set_property(TEST ${T_NAME} APPEND PROPERTY ENVIRONMENT_MODIFICATION "TZ=unset:")
endfunction()
